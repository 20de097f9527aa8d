#pragma once
// The "Properties" docking pane: an object combo box, a toolbar (expand all,
// sort) and one property grid. The pane's mode decides what the grid shows
// and where a changed value goes: 0 nothing, 1 the application settings,
// 2 the material record, 3 its geometry record, 4 the light source, 5 the
// video-recording settings. Every change is handed on as (group label,
// property label, value text): to the add-ins, in mode 5 to the recording
// settings, and while a simulation view is active to the document's settings
// block and then to the view, which rebuilds its scene.

#include "platform/propertygrid/MFCPropertyGridCtrl.h"

#if __has_include("core/VideoRecordingInfo.h")
#include "core/VideoRecordingInfo.h"
#define TV_HAS_VIDEO_RECORDING_INFO 1
#endif

#include <QDockWidget>
#include <QFont>

class QAction;
class QComboBox;
class QToolBar;
class CSimulationDisplayProperty;
class CSimulationManager;
class CFerroElectroFluidProperty;

// What the pane needs of the active simulation view. The main frame installs
// its implementation; without one no simulation view counts as active.
class IPropertiesWndHost {
public:
    virtual ~IPropertiesWndHost() = default;
    // The settings block of the active simulation view's document, found anew
    // at every call; null when no simulation view is active.
    virtual CSimulationManager* ActiveSettings() = 0;
    // CTarvelinView::OnPropertyValueChanged on the active view (rebuild and redraw).
    virtual void OnPropertyValueChanged(const QString& group, const QString& property, const QString& value) = 0;
    // The path name of the active simulation view's document (empty when it
    // has none). The frame's default finds it through the frame itself.
    virtual QString ActiveDocumentPathName();
};

// The pane's grid: the colour pop-up stays open where the base grid closes it.
class CMFCPropertyGridCtrlEx : public CMFCPropertyGridCtrl {
    Q_OBJECT
public:
    using CMFCPropertyGridCtrl::CMFCPropertyGridCtrl;
    void CloseColorPopup() override {}
};

class CPropertiesWnd : public QDockWidget {
    Q_OBJECT
public:
    enum PropertyPaneMode : int32_t {
        ModeNone = 0,
        ModeApplicationSettings = 1,
        ModeMaterial = 2,
        ModeGeometry = 3,
        ModeLightSource = 4,
        ModeVideoRecording = 5,
    };
    // Toolbar commands.
    enum { ID_EXPAND_ALL = 154, ID_SORTPROPERTIES = 151 };

    explicit CPropertiesWnd(QWidget* parent = nullptr);
    ~CPropertiesWnd() override;

    void SetHost(IPropertiesWndHost* host) { m_Host = host; }

    int32_t GetPaneMode() const { return m_nPaneMode; }
    void SetPaneMode(int32_t mode) { m_nPaneMode = mode; }

    CMFCPropertyGridCtrlEx& GetPropList() { return m_wndPropList; }
    QComboBox* GetObjectCombo() const { return m_wndObjectCombo; }
    QToolBar* GetToolBar() const { return m_wndToolBar; }

    void SetPropListFont();
    void AdjustLayout();
    // Mode 1 and the "Application Settings" group.
    void InitApplicationSettings();

    // Fills of the record groups; each reads the active document itself and
    // leaves the grid as it was when no simulation view is active.
    void FillFluidProperties();
    void FillChargedSphereProperties();
    void FillSphereProperties();
    void FillCylinderProperties();
    void FillLightSourceProperties();
    // No document is active any more: a page of a document's records is
    // emptied (mode 0 until a document fills the pane again); the
    // application's and the recording's pages stay.
    void ForgetDocumentPage();
    // Mode 5 and the page "Video Recording Properties".
    void FillVideoRecordingProperties();
    // Names of the audio input devices, appended in device order.
    static void GetAudioInputDevices(QStringList& devices);
    // The first audio input device's name, when there is one; else unchanged.
    static void GetDefaultAudioInputDevice(QString& device);
    // Shared group builders.
    void FillCoordinateProperties(const CSimulationDisplayProperty& record, bool withMappingFactor);
    void FillPolygonCrystalProperties(const CFerroElectroFluidProperty& material);

#ifdef TV_HAS_VIDEO_RECORDING_INFO
    const CVideoRecordingInfo& GetRecordingInfo() const { return m_RecordingInfo; }
    CVideoRecordingInfo& RecordingInfo() { return m_RecordingInfo; }
#endif

    // The grid's change notification; answers 1.
    long OnPropertyChanged(int controlId, CMFCPropertyGridProperty* property);
    // Toolbar commands.
    void OnExpandAllProperties();
    void OnSortProperties();

    // The value text of an item by the variant-to-text rule; false when the
    // value has no text form.
    static bool PropertyValueText(const CMFCPropertyGridProperty& property, QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // All items removed (optionally), font, header off, description area on,
    // VS.NET look, modified values marked.
    void PrepareGrid(bool removeAll);
    CMFCPropertyGridProperty* AddGroup(CMFCPropertyGridProperty* group);
    // The folder of the active document's file; empty when it has none.
    QString ActiveDocumentFolder() const;

    int32_t m_nPaneMode = ModeNone;
    QWidget* m_Client = nullptr;
    CMFCPropertyGridCtrlEx m_wndPropList;
#ifdef TV_HAS_VIDEO_RECORDING_INFO
    CVideoRecordingInfo m_RecordingInfo;
#endif
    QFont m_fntPropList;
    QComboBox* m_wndObjectCombo = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QAction* m_ExpandAction = nullptr;
    QAction* m_SortAction = nullptr;
    int m_nComboHeight = 0;
    IPropertiesWndHost* m_Host = nullptr;
};
