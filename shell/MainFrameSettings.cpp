// The main frame's profile values and visual styles.

#include "shell/MainFrame.h"
#include "shell/ReadableColour.h"

#include "platform/registry/AppProfile.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/CommandRouter.h"
#include "platform/ribbon/RibbonBar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QAbstractItemView>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

const QString kSettings = QStringLiteral("DefaultSettings");
const QString kWorkspace = QStringLiteral("Workspace");

// One visual style: the window palette and the ribbon's colours.
struct Look {
    QColor window;      // frame, panes
    QColor base;        // lists, editors
    QColor text;
    QColor highlight;
    QColor ribbonTop;   // tab row
    QColor ribbonPage;  // panel area
    QColor ribbonText;
    QColor panelBorder;
    QColor appButton;
};

Look LookFor(int id, int previous2007)
{
    switch (id) {
    case ID_VIEW_APPLOOK_WIN_2000:
        return {"#d4d0c8", "#ffffff", "#000000", "#0a246a", "#d4d0c8", "#d4d0c8", "#000000", "#808080", "#0a246a"};
    case ID_VIEW_APPLOOK_OFF_XP:
        return {"#f3f3f0", "#ffffff", "#000000", "#316ac5", "#e9e7e1", "#f7f6f3", "#000000", "#a7a6aa", "#316ac5"};
    case ID_VIEW_APPLOOK_WIN_XP:
        return {"#ece9d8", "#ffffff", "#000000", "#316ac5", "#dcd8c2", "#f1efe2", "#000000", "#aca899", "#2a8a2a"};
    case ID_VIEW_APPLOOK_OFF_2003:
        return {"#dce8f8", "#ffffff", "#000000", "#3168d5", "#9ebef5", "#d6e6fc", "#000000", "#7f9db9", "#3168d5"};
    case ID_VIEW_APPLOOK_VS_2005:
        return {"#eeede5", "#ffffff", "#000000", "#3169c6", "#e2e1d7", "#f5f4ee", "#000000", "#a5a397", "#3169c6"};
    case ID_VIEW_APPLOOK_VS_2008:
        return {"#e9ecf2", "#ffffff", "#000000", "#3399ff", "#cfd6e5", "#f0f2f7", "#000000", "#8e9bbc", "#3399ff"};
    case ID_VIEW_APPLOOK_OFF_2007_BLUE:
        return {"#dfe9f5", "#ffffff", "#15428b", "#3d7bd0", "#bfdbff", "#e0edfe", "#15428b", "#8db2e3", "#2a5da8"};
    case ID_VIEW_APPLOOK_OFF_2007_BLACK:
        return {"#535353", "#f4f4f4", "#ffffff", "#e69a22", "#2f2f2f", "#4b4b4b", "#ffffff", "#6f6f6f", "#c46a10"};
    case ID_VIEW_APPLOOK_OFF_2007_SILVER:
        return {"#e2e4e8", "#ffffff", "#2b2b2b", "#6c82a8", "#d0d4dd", "#eef0f3", "#2b2b2b", "#a3a9b4", "#5c6b87"};
    case ID_VIEW_APPLOOK_OFF_2007_AQUA:
        return {"#d9e4ea", "#ffffff", "#1d3a4a", "#3b8bb0", "#b8d2dd", "#e3eef2", "#1d3a4a", "#88adbd", "#2d7394"};
    case ID_VIEW_APPLOOK_WINDOWS_7:
        return {"#f0f0f0", "#ffffff", "#000000", "#3399ff", "#f5f6f7", "#fdfdfd", "#1e395b", "#c5ccd6", "#1955a6"};
    default:
        // 211 to 214: the Office 2007 look with its colour style unchanged.
        return LookFor(previous2007, ID_VIEW_APPLOOK_OFF_2007_BLUE);
    }
}

// Disabled elements: half way between the text and the page.
QColor Blend(const QColor& a, const QColor& b)
{
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// The face of a button or combo box in the look, as the style shades it (lighter than its colour).
QColor ButtonColour(const Look& l)
{
    return l.window.lightness() < 128 ? l.window.darker(115) : l.window;
}

// Disabled ribbon texts: greyed, yet readable on the panel, the tab row and the faces of the
// ribbon's buttons and boxes.
QColor RibbonDisabledText(const Look& l)
{
    const QColor button = ButtonColour(l);
    return tvcolour::Readable(Blend(l.ribbonText, l.ribbonPage),
                              {l.ribbonPage, l.ribbonTop, button, button.lighter(125), button.lighter(110)});
}

// Selected rows: white text on the look's highlight, or black text on a light highlight; a
// highlight that reads well with neither is darkened until white text reads on it. "Well" is
// above the 4.5 that text needs: the thin strokes of smoothed small text never reach the full
// text colour, and read as 0.8 of it.
struct Selection {
    QColor highlight;
    QColor text;
};

Selection SelectionColours(QColor highlight)
{
    constexpr double kWell = 6.0;
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    if (tvcolour::ContrastRatio(white, highlight) >= kWell)
        return {highlight, white};
    if (tvcolour::ContrastRatio(black, highlight) >= 7.0)
        return {highlight, black};
    while (tvcolour::ContrastRatio(white, highlight) < kWell)
        highlight = highlight.darker(104);
    return {highlight, white};
}

QString RibbonStyleSheet(const Look& l)
{
    return QStringLiteral(
               "#RibbonBar, #RibbonTabRow { background: %1; }"
               "#RibbonPages, #RibbonPage { background: %2; }"
               "#RibbonPanel { background: %2; border: 1px solid %3; border-radius: 3px; }"
               "#RibbonPanelLabel { color: %4; font-size: 8pt; }"
               "#RibbonPanel QToolButton, #RibbonTabElements QToolButton { color: %4; }"
               "#RibbonPanel QToolButton:disabled { color: %6; }"
               "#RibbonTabs::tab { color: %4; padding: 3px 12px; border: 1px solid transparent; "
               "  border-top-left-radius: 3px; border-top-right-radius: 3px; margin-top: 2px; }"
               "#RibbonTabs::tab:selected { background: %2; border-color: %3; border-bottom-color: %2; }"
               "#RibbonTabs::tab:hover:!selected { border-color: %3; }"
               "#RibbonAppButton { background: %5; color: white; font-weight: bold; padding: 3px 14px; "
               "  border: none; border-top-left-radius: 3px; border-top-right-radius: 3px; }"
               "#RibbonAppButton::menu-indicator { image: none; width: 0; }")
        .arg(l.ribbonTop.name(), l.ribbonPage.name(), l.panelBorder.name(), l.ribbonText.name(), l.appButton.name(),
             RibbonDisabledText(l).name());
}

} // namespace

void CMainFrame::OnApplicationLook(int id)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    static int last2007 = ID_VIEW_APPLOOK_OFF_2007_BLACK;
    if (id >= ID_VIEW_APPLOOK_OFF_2007_BLUE && id <= ID_VIEW_APPLOOK_OFF_2007_AQUA)
        last2007 = id;
    m_nAppLook = id;
    const Look look = LookFor(id, last2007);

    if (auto* app = qobject_cast<QApplication*>(QApplication::instance())) {
        if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        const bool dark = look.window.lightness() < 128;
        const QColor windowText = dark ? QColor(Qt::white) : QColor(Qt::black);
        QPalette palette;
        palette.setColor(QPalette::Window, look.window);
        palette.setColor(QPalette::WindowText, windowText);
        palette.setColor(QPalette::Base, look.base);
        palette.setColor(QPalette::AlternateBase, look.window.lighter(105));
        palette.setColor(QPalette::Text, Qt::black);
        // Dark looks keep their buttons a shade below the window: the style
        // draws a button lighter than its colour, and a light button face
        // leaves no room for readable light text.
        palette.setColor(QPalette::Button, ButtonColour(look));
        palette.setColor(QPalette::ButtonText, windowText);
        const Selection selection = SelectionColours(look.highlight);
        palette.setColor(QPalette::Highlight, selection.highlight);
        palette.setColor(QPalette::HighlightedText, selection.text);
        palette.setColor(QPalette::ToolTipBase, QColor("#ffffe1"));
        palette.setColor(QPalette::ToolTipText, Qt::black);
        // Disabled items must look disabled: their texts greyed against the
        // look, but still readable on what they are drawn on.
        const QColor button = palette.color(QPalette::Button);
        const QColor buttonFace = button.lighter(125); // as the style shades it
        const QColor disabledText = dark ? QColor(0x8a, 0x8a, 0x8a) : QColor(0x80, 0x80, 0x80);
        palette.setColor(QPalette::Disabled, QPalette::WindowText,
                         tvcolour::Readable(disabledText, {look.window, button, buttonFace}));
        palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                         tvcolour::Readable(disabledText, {look.window, button, buttonFace}));
        palette.setColor(QPalette::Disabled, QPalette::Text, tvcolour::Readable(disabledText, {look.base}));
        app->setPalette(palette);
        // Lists and trees lie on the base colour: their expanders and other
        // window-text marks take the text colour of that base.
        QPalette views = palette;
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            views.setColor(group, QPalette::WindowText, palette.color(group, QPalette::Text));
        app->setPalette(views, "QAbstractItemView");
    }
    if (m_pRibbon) {
        // Check boxes take their label colours from the palette, so that
        // their check mark keeps the colour of the text in the box.
        QPalette ribbon = QApplication::palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            ribbon.setColor(group, QPalette::WindowText, look.ribbonText);
            ribbon.setColor(group, QPalette::ButtonText, look.ribbonText);
        }
        ribbon.setColor(QPalette::Disabled, QPalette::WindowText, RibbonDisabledText(look));
        ribbon.setColor(QPalette::Disabled, QPalette::ButtonText, RibbonDisabledText(look));
        ribbon.setColor(QPalette::Text, Qt::black);
        ribbon.setColor(QPalette::Base, Qt::white);
        m_pRibbon->setPalette(ribbon);
        m_pRibbon->setStyleSheet(RibbonStyleSheet(look));
        m_pRibbon->SetWindows7Look(id == ID_VIEW_APPLOOK_WINDOWS_7, true);
    }
    update();
    AfxGetAppProfile().WriteProfileInt(kWorkspace, QStringLiteral("ApplicationLook"), id);
    QGuiApplication::restoreOverrideCursor();
    CCommandRouter::Instance().RequestIdleUpdate();
}

void CMainFrame::LoadSettings()
{
    CAppProfile& profile = AfxGetAppProfile();
    const int tab = profile.GetProfileInt(kSettings, QStringLiteral("DefaultTab"), 0);
    if (m_pRibbon) {
        CMFCRibbonCategory* category = m_pRibbon->GetCategory(tab);
        if (category && category->IsVisible())
            m_pRibbon->SetActiveCategory(category);
    }
    m_bFullScreen = profile.GetProfileInt(kSettings, QStringLiteral("FullScreen"), 0) != 0;
    m_bLoadLastOpenedFile = profile.GetProfileInt(kSettings, QStringLiteral("LoadLastOpenedFile"), 0) != 0;
}

void CMainFrame::SaveSettings()
{
    CAppProfile& profile = AfxGetAppProfile();
    const int active = m_pRibbon ? m_pRibbon->GetCategoryIndex(m_pRibbon->GetActiveCategory()) : 0;
    profile.WriteProfileInt(kSettings, QStringLiteral("DefaultTab"), active);
    profile.WriteProfileInt(kSettings, QStringLiteral("FullScreen"), m_bFullScreen ? 1 : 0);
    profile.WriteProfileInt(kSettings, QStringLiteral("LoadLastOpenedFile"), m_bLoadLastOpenedFile ? 1 : 0);
}
