#pragma once
// The state an update handler gives one command's user-interface element:
// enabled, checked (0, 1, 2 = indeterminate), radio mark, text. Whatever the
// handler leaves unset keeps the element's current state.

#include <QString>

#include <optional>

class CCmdUI {
public:
    explicit CCmdUI(int id) : m_nID(id) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(bool bOn = true) { m_Enabled = bOn; }
    virtual void SetCheck(int nCheck = 1) { m_Check = nCheck; }
    virtual void SetRadio(bool bOn = true) { m_Radio = bOn; }
    virtual void SetText(const QString& text) { m_Text = text; }

    int m_nID;

    std::optional<bool> m_Enabled;
    std::optional<int> m_Check;
    std::optional<bool> m_Radio;
    std::optional<QString> m_Text;
};
