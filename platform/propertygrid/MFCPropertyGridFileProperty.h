#pragma once
// A grid item whose value is a file path (with an "open" or "save" dialog,
// default extension and filter) or a folder path (with a folder dialog). The
// "..." button of its editor shows the dialog; the path may also be typed.

#include "platform/propertygrid/MFCPropertyGridProperty.h"

class CMFCPropertyGridFileProperty : public CMFCPropertyGridProperty {
public:
    // File form. The filter uses the "Text (*.txt)|*.txt||" form of the
    // system's callers; it is turned into the dialog's own form when shown.
    CMFCPropertyGridFileProperty(const QString& name, bool openFileDialog, const QString& fileName,
                                 const QString& defExt = {}, unsigned flags = 0, const QString& filter = {},
                                 const QString& description = {}, uint64_t data = 0);
    // Folder form.
    CMFCPropertyGridFileProperty(const QString& name, const QString& folderName, uint64_t data = 0,
                                 const QString& description = {});

    Kind GetKind() const override { return m_IsFolder ? Kind::Folder : Kind::File; }
    bool IsOpenFileDialog() const { return m_OpenFileDialog; }
    // The filter in the dialog's form ("Text (*.txt);;All (*)").
    QString DialogFilter() const;

private:
    bool m_IsFolder = false;
    bool m_OpenFileDialog = true;
    QString m_DefExt;
    QString m_Filter;
};
