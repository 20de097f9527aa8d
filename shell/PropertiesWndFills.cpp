// The record groups of the Properties pane: what the grid lists for the
// material record (mode 2), its geometry record (mode 3) and the light source
// (mode 4). Every label is the one under which the record takes a new value.
#include "shell/PropertiesWnd.h"

#include "core/ElectroFluidProperty.h"
#include "core/FerroElectroFluidProperty.h"
#include "core/GeometryCylinder.h"
#include "core/GeometrySphere.h"
#include "core/LightSource.h"
#include "core/SimulationManager.h"

namespace {

// Every value is carried as a double; an integer item such as the simulation interval is added
// outside this list.
struct Item {
    const char* label;
    double value;
    const char* description;
};

// Adds one double-valued sub-item for each entry, in list order; the caller hands the returned
// group to AddGroup.
CMFCPropertyGridProperty* MakeGroup(const QString& label, std::initializer_list<Item> items)
{
    auto* group = new CMFCPropertyGridProperty(label);
    for (const Item& item : items)
        group->AddSubItem(new CMFCPropertyGridProperty(QString::fromUtf8(item.label), QVariant(item.value),
                                                       QString::fromUtf8(item.description)));
    return group;
}

// The active document's geometry record when it is a G, else null.
template <class G>
G* ActiveGeometry(IPropertiesWndHost* host)
{
    CSimulationManager* settings = host ? host->ActiveSettings() : nullptr;
    // Null when there is no host, no active settings or no material, and also when the geometry is
    // of another type than G.
    return settings && settings->Material ? dynamic_cast<G*>(settings->Material->Geometry.get()) : nullptr;
}

} // namespace

// Used by the fluid, sphere, cylinder and light-source pages; only the fluid and the light source
// pass withMappingFactor as true.
void CPropertiesWnd::FillCoordinateProperties(const CSimulationDisplayProperty& record, bool withMappingFactor)
{
    auto* group = MakeGroup(
        QStringLiteral("Co-Ordinate | Angle | Scale Properties"),
        {{"X Pos", record.XPos, "Specifies the X Co-Ordinate of the Object"},
         {"Y Pos", record.YPos, "Specifies the Y Co-Ordinate of the Object"},
         {"Z Pos", record.ZPos, "Specifies the Z Co-Ordinate of the Object"},
         {"XY Plane Angle |t", record.XYPlaneAngle, "The Angle of Rotation (counter clock wise) With respect to X | Y"},
         {"XY Plane|Z Angle |p", record.XYPlaneZAngle, "The Angle of Rotation to Y|Y Plane and Z"}});
    if (withMappingFactor) {
        group->AddSubItem(new CMFCPropertyGridProperty(
            QStringLiteral("Screen Mapping Factor"), QVariant(record.ScreenMappingFactor),
            QString::asprintf("Specifies the Display Mapping Screen Unit for Distance. Default 1mm=%.1f Screen Units",
                              record.ScreenMappingFactor)));
    }
    AddGroup(group);
}

void CPropertiesWnd::FillPolygonCrystalProperties(const CFerroElectroFluidProperty& material)
{
    auto* group = MakeGroup(QStringLiteral("Polygon Crystall Simulaion Properties"),
                            {{"Simulation Step X", material.SimulationStepX,
                              "Simulation Step Increment Value for X Points"},
                             {"Simulation Step Y", material.SimulationStepY,
                              "Simulation Step Increment Value for Y Points"},
                             {"Simulation Step Z", material.SimulationStepZ,
                              "Simulation Step Increment Value for Z Points"}});
    // Cast to int, so the grid shows the interval as a whole number.
    group->AddSubItem(new CMFCPropertyGridProperty(QStringLiteral("Simulation Interval"),
                                                   QVariant(int(material.SimulationInterval)),
                                                   QStringLiteral("Simulation Step Interval in Milliseconds")));
    AddGroup(group);
}

// Sets no mode; the caller decides it. Without a material it returns before PrepareGrid, so the
// grid is left as it was.
void CPropertiesWnd::FillFluidProperties()
{
    CSimulationManager* settings = m_Host ? m_Host->ActiveSettings() : nullptr;
    CFerroElectroFluidProperty* material = settings ? settings->FluidMaterial() : nullptr;
    if (!material)
        return;
    // Four groups follow: fluid, material, coordinates with the mapping factor, and polygon
    // crystal.
    PrepareGrid(true);
    AddGroup(MakeGroup(
        QStringLiteral("Ferro | Electro | Other Fluid Properties"),
        {{"Vol Concentration", material->VolConcentration, "Fuild volume Concentration in Percentage"},
         {"Temperature", material->Temperature, "Secified the Temperature of the Fluid in Kelvin"},
         {"Relative Permitivity", material->RelativePermittivity, "Relative Permitivity of the Fluid"},
         {"Relative Permiability", material->RelativePermeability, "Relative Permiability of the Fluid"},
         {"Magnetic Moment", material->MagneticMoment,
          "Magnetic Moment Per Unit Volume in terms of Bohr Magneton = 9.274009994(57)\u00D710^-24 A/M2 Or J/T"},
         {"Electric Polarization", material->ElectricPolarization,
          "Electric Dipole Moment Per Unit Volume in 10^28 Coulumb / Meter2 "}}));
    AddGroup(MakeGroup(
        QStringLiteral("Current | Charge | Other Material Properties"),
        {{"Length of the Material", material->MaterialLength, "Lenghth of the Material in milli meter(mm)"},
         {"Thickness of the Material", material->MaterialThickness, "Thickness of the Material in milli meter(mm)"},
         {"Conductivity", material->Conductivity, "Conductivity of the Material in 10.E7 Siemens/m"},
         {"Current", material->Current, "Current Passed through the Material in milli ampere"},
         {"Charge Density", material->ChargeDensity, "Volume Charge Density in 10^28 Columb Per meter cube"}}));
    FillCoordinateProperties(*material, true);
    FillPolygonCrystalProperties(*material);
}

void CPropertiesWnd::FillChargedSphereProperties()
{
    CSimulationManager* settings = m_Host ? m_Host->ActiveSettings() : nullptr;
    // Cast before the fluid fill. A material that is not a CElectroFluidProperty gets the fluid
    // groups only.
    auto* material = settings ? dynamic_cast<CElectroFluidProperty*>(settings->FluidMaterial()) : nullptr;
    // Runs first, so the charged-sphere group is added after the fluid groups. This reads
    // ActiveSettings a second time.
    FillFluidProperties();
    // With no active settings both fills return, and the grid is left unchanged.
    if (!material)
        return;
    AddGroup(MakeGroup(QStringLiteral("Charged Sphere Properties"),
                       {{"Sphere Radius", material->SphereRadius, "Radius of the Sphere "}}));
}

void CPropertiesWnd::FillSphereProperties()
{
    auto* sphere = ActiveGeometry<CGeometrySphere>(m_Host);
    // A geometry that is not a sphere leaves the grid unchanged.
    if (!sphere)
        return;
    PrepareGrid(true);
    AddGroup(MakeGroup(
        QStringLiteral("Sphere Properties"),
        {{"Outer Sphere Radius", sphere->OuterSphereRadius, "Specifies the Outer Radius of the Spehere in milli meter(mm)"},
         {"Inner Sphere Radius", sphere->InnerSphereRadius, "Specifies the Inner Radius of the Spehere in milli meter(mm)"},
         {"Relative Permitivity", sphere->RelativePermittivity, "Specifies the Relative Permitivity of the Sphere"},
         {"Relative Permiability", sphere->RelativePermeability, "Specifies the Relative Permiability of the Sphere"}}));
    // Geometry pages show no mapping factor.
    FillCoordinateProperties(*sphere, false);
}

void CPropertiesWnd::FillCylinderProperties()
{
    auto* cylinder = ActiveGeometry<CGeometryCylinder>(m_Host);
    // A geometry that is not a cylinder leaves the grid unchanged.
    if (!cylinder)
        return;
    PrepareGrid(true);
    AddGroup(MakeGroup(
        QStringLiteral("Cylinder Properties"),
        {{"Cylinder Length", cylinder->CylinderLength, "Specifies the Length of the Cylinder in milli meter(mm)"},
         {"Outer Cylinder Radius", cylinder->OuterCylinderRadius,
          "Specifies the Outer Radius of the Cylinder in milli meter(mm)"},
         {"Inner Cylinder Radius", cylinder->InnerCylinderRadius,
          "Specifies the Inner Radius of the Cylinder in milli meter(mm)"},
         {"Relative Permitivity", cylinder->RelativePermittivity, "Specifies the Relative Permitivity of the Cylinder"},
         {"Relative Permiability", cylinder->RelativePermeability,
          "Specifies the Relative Permiability of the Cylinder"}}));
    FillCoordinateProperties(*cylinder, false);
}

void CPropertiesWnd::FillLightSourceProperties()
{
    // Set before the check, so the mode becomes 4 even when no simulation view is active and the
    // grid stays as it was.
    m_nPaneMode = ModeLightSource;
    CSimulationManager* settings = m_Host ? m_Host->ActiveSettings() : nullptr;
    if (!settings)
        return;
    // Read through a const reference, so the grid takes the current values at fill time.
    const CLightSource& light = settings->LightSource;
    PrepareGrid(true);
    AddGroup(MakeGroup(QStringLiteral("Light Source Properties"),
                       {{"Wavelength", light.Wavelength, "Specifies the Light Source Wavelength in Nano Meter"}}));
    // The light source takes the coordinate group with its mapping factor, like the fluid.
    FillCoordinateProperties(light, true);
}
