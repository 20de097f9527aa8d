/*
 * Builds the Properties pane and routes edits made in its grid. The constructor stacks the combo,
 * toolbar and grid inside a client widget; a resize of that widget reaches eventFilter, which
 * calls AdjustLayout. The pane then opens on the application settings page. Each Fill method sets
 * the mode and rebuilds the grid. OnPropertyChanged takes each edit and passes it on to the
 * add-ins, to the recording settings, and through the host to the active document. SetHost must be
 * called before any of the document routing, or the folder shown, takes effect.
 */
#include "shell/PropertiesWnd.h"

#include "core/AddinEventSink.h"
#include "core/SimulationManager.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/audio/AudioInputDevices.h"
#include "platform/propertygrid/PropertyGridVariant.h"
#include "shell/CustomDlgProp.h"
#include "shell/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QMainWindow>
#include <QToolBar>
#include <QWindow>

namespace {

// The grid answers to this id; change notifications of other controls are ignored.
constexpr int kPropListId = 2;
constexpr int kObjectComboId = 1;

} // namespace

// Follows frame, then active view, then document; if any link is missing the result is an empty
// string.
QString IPropertiesWndHost::ActiveDocumentPathName()
{
    if (CMainFrame* frame = CMainFrame::Get())
        if (CTarvelinView* view = frame->ActiveSimulationView())
            if (CTarvelinDoc* document = view->GetDocument())
                return document->GetPathName();
    return {};
}

CPropertiesWnd::CPropertiesWnd(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("PropertiesWnd"));
    setWindowTitle(QStringLiteral("Properties"));
#ifdef TV_HAS_VIDEO_RECORDING_INFO
    // Loaded before any page can show the settings, so the recording page and GetRecordingInfo
    // start from the saved values.
    m_RecordingInfo.LoadVideoRecordingSettings();
#endif

    m_Client = new QWidget(this);
    // Needed for layout: resize events of the client go to eventFilter, which calls AdjustLayout.
    m_Client->installEventFilter(this);
    setWidget(m_Client);

    m_wndObjectCombo = new QComboBox(m_Client);
    m_wndObjectCombo->setProperty("ctrlId", kObjectComboId);
    m_wndObjectCombo->addItem(QStringLiteral("Application"));
    m_wndObjectCombo->addItem(QStringLiteral("Properties Window"));
    m_wndObjectCombo->model()->sort(0);
    // After the sort "Application" is at index 0 and "Properties Window" at index 1, so this
    // selects the pane's own entry; the combo is disabled and only displays it.
    m_wndObjectCombo->setCurrentIndex(1);
    m_wndObjectCombo->setEnabled(false);
    // Measured once here; AdjustLayout reuses this height for every layout.
    m_nComboHeight = m_wndObjectCombo->sizeHint().height();

    // The grid is a member object rather than a heap child, so it only needs to be parented to the
    // client to appear there.
    m_wndPropList.setParent(m_Client);
    m_wndPropList.SetDlgCtrlID(kPropListId);
    m_wndPropList.show();
    connect(&m_wndPropList, &CMFCPropertyGridCtrl::PropertyChanged, this,
            [this](int id, CMFCPropertyGridProperty* p) { OnPropertyChanged(id, p); });

    // Must come after the combo exists: PrepareGrid calls SetPropListFont, which sets the combo's
    // font.
    InitApplicationSettings();

    m_wndToolBar = new QToolBar(m_Client);
    m_wndToolBar->setMovable(false);
    m_wndToolBar->setFloatable(false);
    m_wndToolBar->setIconSize(QSize(16, 15));
    m_wndToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_ExpandAction = m_wndToolBar->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                             QStringLiteral("Experimental Parameters"));
    // Each action carries its command id as data.
    m_ExpandAction->setData(int(ID_EXPAND_ALL));
    m_ExpandAction->setStatusTip(QStringLiteral("Show|Configure Experimental Parameters"));
    connect(m_ExpandAction, &QAction::triggered, this, &CPropertiesWnd::OnExpandAllProperties);
    m_SortAction = m_wndToolBar->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Sort"));
    m_SortAction->setData(int(ID_SORTPROPERTIES));
    m_SortAction->setStatusTip(QStringLiteral("Sort Experimental Parameters"));
    // Checkable; OnSortProperties sets the check from the grid's own mode after every toggle.
    m_SortAction->setCheckable(true);
    connect(m_SortAction, &QAction::triggered, this, &CPropertiesWnd::OnSortProperties);

    // Run here because AdjustLayout returns early until the toolbar exists.
    AdjustLayout();
}

CPropertiesWnd::~CPropertiesWnd()
{
    // The grid is a member: it leaves its parent before the pane's children go.
    m_wndPropList.setParent(nullptr);
}

void CPropertiesWnd::SetPropListFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QFont menu = QApplication::font("QMenu");
    // pointSizeF is -1 for a font sized in pixels, so the menu font's size is used only when it is
    // positive. For example, a menu font of 9 pt gives 9 pt; a pixel-sized menu font keeps the
    // system font's own size.
    font.setPointSizeF(menu.pointSizeF() > 0 ? menu.pointSizeF() : font.pointSizeF());
    font.setWeight(menu.weight());
    font.setItalic(menu.italic());
    m_fntPropList = font;
    m_wndPropList.SetListFont(m_fntPropList);
    m_wndObjectCombo->setFont(m_fntPropList);
}

void CPropertiesWnd::AdjustLayout()
{
    // A resize can reach the filter while the constructor runs, before the toolbar is made.
    if (!m_Client || !m_wndToolBar)
        return;
    // No layout is done while the top-level window is minimized.
    if (QWidget* top = window(); top && top->isMinimized())
        return;
    const QRect r = m_Client->rect();
    const int toolbarHeight = m_wndToolBar->sizeHint().height();
    m_wndObjectCombo->setGeometry(r.left(), r.top(), r.width(), m_nComboHeight);
    m_wndToolBar->setGeometry(r.left(), r.top() + m_nComboHeight, r.width(), toolbarHeight);
    // From the top: combo, then toolbar, then the grid in whatever height is left, clamped at 0.
    // Example: a client 200 high with a combo of 24 and a toolbar of 26 puts the grid at y 50, 150
    // high; a client 40 high gives the grid a height of 0.
    m_wndPropList.setGeometry(r.left(), r.top() + m_nComboHeight + toolbarHeight, r.width(),
                              std::max(0, r.height() - m_nComboHeight - toolbarHeight));
}

// InitApplicationSettings passes false, so existing items stay; the record fills pass true and
// start from an empty grid.
void CPropertiesWnd::PrepareGrid(bool removeAll)
{
    if (removeAll)
        m_wndPropList.RemoveAll();
    SetPropListFont();
    m_wndPropList.EnableHeaderCtrl(false);
    m_wndPropList.EnableDescriptionArea();
    m_wndPropList.SetVSDotNetLook();
    m_wndPropList.MarkModifiedProperties(true, true);
}

CMFCPropertyGridProperty* CPropertiesWnd::AddGroup(CMFCPropertyGridProperty* group)
{
    m_wndPropList.AddProperty(group, true, true);
    return group;
}

void CPropertiesWnd::InitApplicationSettings()
{
    // Mode 1 is set before the grid is touched, so any change raised while filling is already
    // routed as an application setting.
    m_nPaneMode = ModeApplicationSettings;
    PrepareGrid(false);
    auto* group = new CMFCPropertyGridProperty(QStringLiteral("Application Settings"));
    group->AddSubItem(new CMFCPropertyGridProperty(
        QStringLiteral("Enable Undo"), QVariant(false),
        QStringLiteral("This Option will enable the Undo operation to a specified level")));
    group->AddSubItem(new CMFCPropertyGridProperty(
        QStringLiteral("Undo Depth"), QVariant(int(10)),
        QStringLiteral("Specifies the maximum number of Undo Operations before which the Old data gets overwritten")));
    AddGroup(group);
}

void CPropertiesWnd::ForgetDocumentPage()
{
    // Only modes 2 to 4 are document pages; modes 0, 1 and 5 return with both mode and grid
    // unchanged.
    if (m_nPaneMode < ModeMaterial || m_nPaneMode > ModeLightSource)
        return;
    m_nPaneMode = ModeNone;
    m_wndPropList.RemoveAll();
}

void CPropertiesWnd::FillVideoRecordingProperties()
{
    // Mode 5 is set and the grid emptied even in a build without recording info, which leaves the
    // page empty.
    m_nPaneMode = ModeVideoRecording;
    m_wndPropList.RemoveAll();
#ifdef TV_HAS_VIDEO_RECORDING_INFO
    const QString yes = QStringLiteral("Yes");
    const QString no = QStringLiteral("No");
    auto* group = new CMFCPropertyGridProperty(QStringLiteral("Video Recording Properties"));

    auto* frameRate = new CMFCPropertyGridProperty(QStringLiteral("Video Frame Rate"),
                                                   QVariant(QString::asprintf("%d", m_RecordingInfo.m_nFrameRate)),
                                                   QStringLiteral("Select the Video Frame Rate ie Frames Per Second(FPS)"));
    // Twelve listed rates from 5 to 60 in steps of 5; this item alone calls AllowEdit(true).
    for (int rate = 5; rate <= 60; rate += 5)
        frameRate->AddOption(QString::number(rate));
    frameRate->AllowEdit(true);
    group->AddSubItem(frameRate);

    auto* withAudio = new CMFCPropertyGridProperty(
        QStringLiteral("Record with Audio"), QVariant(m_RecordingInfo.m_bRecordWithAudio ? yes : no),
        QStringLiteral("Slect this Option if you want to Record with Default Audio Input Device"));
    withAudio->AddOption(yes);
    withAudio->AddOption(no);
    withAudio->AllowEdit(false);
    group->AddSubItem(withAudio);

    // The first device stands in for an empty choice; it is saved with the next change.
    if (m_RecordingInfo.m_strAudioDevice.isEmpty())
        GetDefaultAudioInputDevice(m_RecordingInfo.m_strAudioDevice);
    auto* device = new CMFCPropertyGridProperty(QStringLiteral("Select Audio Device"),
                                                QVariant(m_RecordingInfo.m_strAudioDevice),
                                                QStringLiteral("Slect the Audio Recording Input Device"));
    QStringList devices;
    GetAudioInputDevices(devices);
    // Devices are listed in the order AudioInputDeviceNames returns them.
    for (const QString& name : devices)
        device->AddOption(name, false);
    device->AllowEdit(false);
    group->AddSubItem(device);

    auto* quality = new CMFCPropertyGridProperty(
        QStringLiteral("Video Quality"), QVariant(m_RecordingInfo.m_strVideoQuality),
        QStringLiteral("Select The Video Quality.High quality video is associated with larger video file size."));
    for (const char* name : {"Lowest", "Low", "Medium", "High", "Highest"})
        quality->AddOption(QString::fromLatin1(name));
    quality->AllowEdit(false);
    group->AddSubItem(quality);

    auto* dateTime = new CMFCPropertyGridProperty(QStringLiteral("Add Date Time In File"),
                                                  QVariant(m_RecordingInfo.m_bAddDateTime ? yes : no),
                                                  QStringLiteral("Append Date Time In Video File Name"));
    dateTime->AddOption(yes);
    dateTime->AddOption(no);
    dateTime->AllowEdit(false);
    group->AddSubItem(dateTime);

    auto* format = new CMFCPropertyGridProperty(QStringLiteral("Video Format"),
                                                QVariant(m_RecordingInfo.m_strVideoFormat),
                                                QStringLiteral("Select the Video Output file Format"));
    format->AddOption(QStringLiteral("mp4"));
    format->AllowEdit(false);
    group->AddSubItem(format);

    // The system never reports the old version that has no choice of recorder here.
    auto* recorder = new CMFCPropertyGridProperty(
        QStringLiteral("Screen Recording App"), QVariant(m_RecordingInfo.m_strRecorderApp),
        QStringLiteral("Select The Screen Recording Application Framorix.exe or FFMPEG.exe. Framorix.exe is the "
                       "native screen recoding application while FFMPEG Application is a Free Popular Screen "
                       "Recording Tool available at https://ffmpeg.org"));
    recorder->AddOption(QStringLiteral("Framorix"));
    recorder->AddOption(QStringLiteral("FFMPEG"));
    recorder->AllowEdit(false);
    group->AddSubItem(recorder);

    // With no host or no document path this is an empty folder.
    auto* folder = new CCustomDlgProp(QStringLiteral("Show Output Folder"), ActiveDocumentFolder());
    folder->AllowEdit(false);
    folder->SetDescription(QStringLiteral("Show Video Recording Folder Path"));
    group->AddSubItem(folder);

    AddGroup(group);
#endif
}

void CPropertiesWnd::GetAudioInputDevices(QStringList& devices)
{
    // Appends, so entries already in the list stay.
    devices.append(AudioInputDeviceNames());
}

void CPropertiesWnd::GetDefaultAudioInputDevice(QString& device)
{
    const QStringList devices = AudioInputDeviceNames();
    // With no devices the passed name stays as it was; an empty recording choice then stays empty.
    if (!devices.isEmpty())
        device = devices.first();
}

QString CPropertiesWnd::ActiveDocumentFolder() const
{
    const QString path = m_Host ? m_Host->ActiveDocumentPathName() : QString();
    // Only '/' counts as a separator. Example: "a/b/run.x" gives "a/b"; a path with no '/' gives
    // an empty folder.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

bool CPropertiesWnd::PropertyValueText(const CMFCPropertyGridProperty& property, QString& text)
{
    return PropertyGridValueText(property.GetValue(), text);
}

long CPropertiesWnd::OnPropertyChanged(int controlId, CMFCPropertyGridProperty* property)
{
    // Changes from other controls, or with no property, are answered 1 and go nowhere.
    if (controlId != kPropListId || !property)
        return 1;
    // An item at the top level has no parent and is reported with an empty group label.
    const QString group = property->GetParent() ? property->GetParent()->GetName() : QString();
    const QString name = property->GetName();
    QString value;
    // A value without a text form goes nowhere.
    if (!PropertyValueText(*property, value))
        return 1;

    // The add-ins receive every change in every mode, before any other receiver.
    AddinEvents().FireOnPropertyChanged(group, name, value);

#ifdef TV_HAS_VIDEO_RECORDING_INFO
    if (m_nPaneMode == ModeVideoRecording) {
        // Each edit is applied and saved at once, so the saved settings follow every single
        // change.
        m_RecordingInfo.UpdateVideoRecordingSetting(group, name, value);
        m_RecordingInfo.SaveVideoRecordingSettings();
    }
#endif

    if (m_Host) {
        if (CSimulationManager* settings = m_Host->ActiveSettings()) {
            // The mode goes with the labels, so the same label on two pages can be told apart. The
            // settings block is written before the host is told, so the view's rebuild reads the
            // new value.
            settings->SetPropertyValue(m_nPaneMode, group, name, value);
            m_Host->OnPropertyValueChanged(group, name, value);
        }
    }
    // The answer is 1 on every path.
    return 1;
}

void CPropertiesWnd::OnExpandAllProperties() { m_wndPropList.ExpandAll(); }

void CPropertiesWnd::OnSortProperties()
{
    m_wndPropList.SetAlphabeticMode(!m_wndPropList.IsAlphabeticMode());
    // A checkable action has already flipped its own check when triggered, so the check is read
    // back from the grid to keep the two in step.
    m_SortAction->setChecked(m_wndPropList.IsAlphabeticMode());
}

bool CPropertiesWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Client && event->type() == QEvent::Resize)
        AdjustLayout();
    // The resize is not consumed; the base filter still decides.
    return QDockWidget::eventFilter(watched, event);
}

void CPropertiesWnd::focusInEvent(QFocusEvent* event)
{
    QDockWidget::focusInEvent(event);
    // Focus on the pane is passed on to the grid.
    m_wndPropList.setFocus();
}

void CPropertiesWnd::changeEvent(QEvent* event)
{
    QDockWidget::changeEvent(event);
    // Both the pane's and the application's font changes rebuild the grid and combo font from the
    // system and menu fonts.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        SetPropListFont();
}
