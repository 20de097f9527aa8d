#pragma once
// A text item of the property grid with a button that opens the folder the
// item names (the "Show Output Folder" item of the recording page).

#include "platform/propertygrid/MFCPropertyGridProperty.h"

#include <functional>

class CCustomDlgProp : public CMFCPropertyGridProperty {
public:
    CCustomDlgProp(const QString& name, const QString& value, const QString& description = {});
    ~CCustomDlgProp() override;

    bool HasButton() const override { return true; }
    // Opens m_strPath with the desktop's handler; nothing for an empty path.
    void OnClickButton(const QPoint& point) override;

    QString m_strPath;

    // Tests see the path that would be opened instead of the desktop opening it.
    static void SetOpenHandler(std::function<void(const QString&)> handler);
};
