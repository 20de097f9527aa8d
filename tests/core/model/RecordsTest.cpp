/*
 * Tests the property records: label-driven setters, how value texts parse, defaults, stored sizes
 * and byte layouts, short reads and cloning. Make builds a default record of each Kind, and Field
 * turns a member pointer into a getter on the base Record, so one table and one loop can check
 * labels across every record type. Byte-level checks store and load through StoreBytes and
 * LoadBytes from ArchiveBytes.h. A label that sets nothing leaves no field to inspect, so misses
 * are found by comparing the stored bytes of a touched record with those of an untouched one. The
 * locale test changes process-wide state and puts it back on exit.
 */
#include "core/ElectroFluidProperty.h"
#include "core/FerroElectroFluidProperty.h"
#include "core/GeometryCylinder.h"
#include "core/GeometrySphere.h"
#include "core/LightSource.h"
#include "core/ThinFilmProperty.h"
#include "core/ValueText.h"

#include "ArchiveBytes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using Record = CSimulationDisplayProperty;
using Getter = std::function<double(const Record&)>;

// The reference dynamic_cast throws std::bad_cast if the record is not a T, so a row paired with
// the wrong Kind fails the test instead of reading an unrelated field. Widening to double lets int
// members such as SimulationInterval be compared against 42.0 in the same loop.
template <class T, class F>
Getter Field(F T::*member)
{
    return [member](const Record& r) { return static_cast<double>(dynamic_cast<const T&>(r).*member); };
}

enum Kind { Light, Sphere, Cylinder, Ferro, Electro };

// Ferro and Electro are built with geometry type 1, which Defaults shows to be a sphere.
std::unique_ptr<Record> Make(Kind kind)
{
    switch (kind) {
    case Light: return std::make_unique<CLightSource>();
    case Sphere: return std::make_unique<CGeometrySphere>();
    case Cylinder: return std::make_unique<CGeometryCylinder>();
    case Ferro: return std::make_unique<CFerroElectroFluidProperty>(1);
    case Electro: return std::make_unique<CElectroFluidProperty>(1);
    }
    return nullptr;
}

// One table row: the record to build, the exact label text, and how to read back the field that
// label must set.
struct LabelCase {
    Kind kind;
    const char* label;
    Getter field;
};

// Every label each record accepts, misspellings included, and the field it sets.
const LabelCase kLabels[] = {
    {Light, "Wavelength", Field(&CLightSource::Wavelength)},
    {Light, "Screen Mapping Factor", Field(&Record::ScreenMappingFactor)},
    {Light, "X Pos", Field(&Record::XPos)},
    {Light, "Y Pos", Field(&Record::YPos)},
    {Light, "Z Pos", Field(&Record::ZPos)},
    {Light, "XY Plane Angle |t", Field(&Record::XYPlaneAngle)},
    {Light, "XY Plane|Z Angle |p", Field(&Record::XYPlaneZAngle)},
    {Sphere, "Outer Sphere Radius", Field(&CGeometrySphere::OuterSphereRadius)},
    {Sphere, "Inner Sphere Radius", Field(&CGeometrySphere::InnerSphereRadius)},
    {Sphere, "Relative Permitivity", Field(&CGeometryPropertyBase::RelativePermittivity)},
    {Sphere, "Relative Permiability", Field(&CGeometryPropertyBase::RelativePermeability)},
    {Sphere, "Z Pos", Field(&Record::ZPos)},
    {Cylinder, "Cylinder Length", Field(&CGeometryCylinder::CylinderLength)},
    {Cylinder, "Inner Cylinder Radius", Field(&CGeometryCylinder::InnerCylinderRadius)},
    {Cylinder, "Outer Cylinder Radius", Field(&CGeometryCylinder::OuterCylinderRadius)},
    {Cylinder, "Relative Permiability", Field(&CGeometryPropertyBase::RelativePermeability)},
    {Ferro, "Vol Concentration", Field(&CFerroElectroFluidProperty::VolConcentration)},
    {Ferro, "Temperature", Field(&CFerroElectroFluidProperty::Temperature)},
    {Ferro, "Relative Permitivity", Field(&CFerroElectroFluidProperty::RelativePermittivity)},
    {Ferro, "Relative Permiability", Field(&CFerroElectroFluidProperty::RelativePermeability)},
    {Ferro, "Length of the Material", Field(&CFerroElectroFluidProperty::MaterialLength)},
    {Ferro, "Thickness of the Material", Field(&CFerroElectroFluidProperty::MaterialThickness)},
    {Ferro, "Conductivity", Field(&CFerroElectroFluidProperty::Conductivity)},
    {Ferro, "Current", Field(&CFerroElectroFluidProperty::Current)},
    {Ferro, "Charge Density", Field(&CFerroElectroFluidProperty::ChargeDensity)},
    {Ferro, "Magnetic Moment", Field(&CFerroElectroFluidProperty::MagneticMoment)},
    {Ferro, "Electric Polarization", Field(&CFerroElectroFluidProperty::ElectricPolarization)},
    {Ferro, "Simulation Step X", Field(&CPolygonCrystalPropertyBase::SimulationStepX)},
    {Ferro, "Simulation Step Y", Field(&CPolygonCrystalPropertyBase::SimulationStepY)},
    {Ferro, "Simulation Step Z", Field(&CPolygonCrystalPropertyBase::SimulationStepZ)},
    {Ferro, "Simulation Interval", Field(&CPolygonCrystalPropertyBase::SimulationInterval)},
    {Ferro, "X Pos", Field(&Record::XPos)},
    {Electro, "Sphere Radius", Field(&CElectroFluidProperty::SphereRadius)},
    {Electro, "Relative Permitivity", Field(&CFerroElectroFluidProperty::RelativePermittivity)},
    {Electro, "Electric Polarization", Field(&CFerroElectroFluidProperty::ElectricPolarization)},
    {Electro, "Simulation Step Z", Field(&CPolygonCrystalPropertyBase::SimulationStepZ)},
};

// Each row gets a fresh record, so a label cannot pass on a value left behind by an earlier row.
// The text "42" parses exactly, which is why exact equality is used.
TEST(PropertyRecords, EveryLabelSetsItsField)
{
    for (const LabelCase& c : kLabels) {
        auto r = Make(c.kind);
        // The group name is arbitrary here; only the label chooses the field.
        r->SetProperty(QStringLiteral("any group"), QString::fromLatin1(c.label), QStringLiteral("42"));
        EXPECT_EQ(c.field(*r), 42.0) << c.label;
    }
}

// Storing both records and comparing bytes catches a stray write to any stored field, not just to
// one chosen field.
TEST(PropertyRecords, LabelsAreExactAndStayWithinTheClassChain)
{
    struct Miss {
        Kind kind;
        const char* label;
    };
    const Miss misses[] = {
        {Light, "wavelength"},            // case counts
        {Light, "Wavelength "},           // so do blanks
        {Light, "Relative Permittivity"}, // correctly spelled: not a label
        {Light, "Outer Sphere Radius"},   // another class's label
        {Sphere, "Wavelength"},
        {Cylinder, "Outer Sphere Radius"},
        {Ferro, "Outer Sphere Radius"},
        {Ferro, "Sphere Radius"},
    };
    for (const Miss& m : misses) {
        auto r = Make(m.kind);
        auto before = Make(m.kind);
        // An empty group name, unlike the test above; the outcome must not depend on it.
        r->SetProperty(QString(), QString::fromLatin1(m.label), QStringLiteral("42"));
        const QByteArray a = tvtest::StoreBytes([&](CArchive& ar) { r->Serialize(ar); });
        const QByteArray b = tvtest::StoreBytes([&](CArchive& ar) { before->Serialize(ar); });
        EXPECT_EQ(a, b) << m.label;
    }
}

// Double fields take the longest numeric prefix after leading blanks, as strtod does, and text
// with no number gives 0. Integer fields drop the fraction ("75.9" gives 75) and stop at
// 2147483647 when the text is past the int32 range.
TEST(PropertyRecords, ValueTextsParseLikeTheCLibrary)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case doubles[] = {{"532.5", 532.5}, {"  12abc", 12},  {"abc", 0},       {"", 0},
                            {"-1e-05", -1e-05}, {"1E+15", 1e15}, {"\t+7.25x", 7.25}, {"-1", -1}};
    for (const Case& c : doubles) {
        CLightSource light;
        light.SetProperty(QString(), QStringLiteral("Wavelength"), QString::fromLatin1(c.text));
        EXPECT_EQ(light.Wavelength, c.value) << c.text;
    }
    const struct {
        const char* text;
        int32_t value;
    } ints[] = {{"75.9", 75}, {"-3", -3}, {" 12abc", 12}, {"x", 0}, {"99999999999", 2147483647}};
    for (const auto& c : ints) {
        CFerroElectroFluidProperty fluid(1);
        fluid.SetProperty(QString(), QStringLiteral("Simulation Interval"), QString::fromLatin1(c.text));
        EXPECT_EQ(fluid.SimulationInterval, c.value) << c.text;
    }
}

TEST(PropertyRecords, DecimalPointDoesNotFollowTheProcessLocale)
{
    // A null name only queries the locale. The returned string is copied because a later setlocale
    // call may overwrite it.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    // The destructor restores the saved numeric locale on every exit, including an ASSERT that
    // returns early, so later tests run under the original locale.
    struct Restore {
        const std::string& locale;
        ~Restore() { std::setlocale(LC_NUMERIC, locale.c_str()); }
    } restore{saved};
    // scripts/deps generates this locale, so the case runs wherever the suite does.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
        << "the locale de_DE.UTF-8 is missing: run scripts/deps";
    // Confirms the locale really uses a comma; otherwise the last check would prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // strtod under this locale reads only "532", which shows the comma locale is in force;
    // ValueTextToDouble must still read the full 532.5.
    ASSERT_EQ(std::strtod("532.5", nullptr), 532.0); // the process locale stops at the point
    EXPECT_EQ(ValueTextToDouble(QStringLiteral("532.5")), 532.5);
}

// The electro fluid and its geometry each have a RelativePermittivity. The label sets the fluid's
// own, and the geometry keeps 3.9.
TEST(PropertyRecords, FluidLabelsSetTheFluidNotItsGeometry)
{
    CElectroFluidProperty fluid(1);
    fluid.SetProperty(QString(), QStringLiteral("Relative Permitivity"), QStringLiteral("7.5"));
    EXPECT_EQ(fluid.RelativePermittivity, 7.5);
    EXPECT_EQ(fluid.Geometry->RelativePermittivity, 3.9);
}

// Every label is passed "5", and each field keeps a value other than 5, so the thin film acts on
// none of them.
TEST(PropertyRecords, ThinFilmIgnoresEveryLabel)
{
    CThinFilmProperty film(1);
    for (const char* label : {"Simulation Step X", "X Pos", "Simulation Interval", "Screen Mapping Factor"})
        film.SetProperty(QString(), QString::fromLatin1(label), QStringLiteral("5"));
    EXPECT_EQ(film.SimulationStepX, 0.01);
    EXPECT_EQ(film.XPos, 0.0);
    EXPECT_EQ(film.SimulationInterval, 50);
    EXPECT_EQ(film.ScreenMappingFactor, 10.0);
}

TEST(PropertyRecords, Defaults)
{
    // Geometry type 1 builds a sphere and type 2 a cylinder, and the ZPos defaults depend on the
    // type. The fluid's ZPos and its geometry's ZPos are separate fields: the cylinder fluid has
    // 0.75 and its geometry -1.5.
    CFerroElectroFluidProperty ferroSphere(1), ferroCylinder(2);
    EXPECT_EQ(ferroSphere.ZPos, -1.57);
    EXPECT_EQ(ferroCylinder.ZPos, 0.75);
    ASSERT_NE(dynamic_cast<CGeometrySphere*>(ferroSphere.Geometry.get()), nullptr);
    ASSERT_NE(dynamic_cast<CGeometryCylinder*>(ferroCylinder.Geometry.get()), nullptr);
    EXPECT_EQ(ferroCylinder.Geometry->ZPos, -1.5);
    // Type 4 builds no geometry, which is why the cubic record in RecordSizes is smaller.
    EXPECT_EQ(CFerroElectroFluidProperty(4).Geometry, nullptr);

    CElectroFluidProperty electro(1);
    EXPECT_EQ(electro.ZPos, -1.57);
    EXPECT_EQ(electro.Temperature, 305);
    EXPECT_EQ(electro.RelativePermeability, 3.0);
    EXPECT_EQ(electro.ChargeDensity, 4700);
    EXPECT_EQ(electro.ElectricPolarization, 95);
    EXPECT_EQ(electro.MaterialLength, 30); // kept from the magnetic fluid
    EXPECT_EQ(electro.Current, 0);

    CLightSource light;
    EXPECT_EQ(light.XPos, -1);
    EXPECT_EQ(light.XYPlaneAngle, 35);
    EXPECT_EQ(light.XYPlaneZAngle, 45);
    EXPECT_EQ(light.Wavelength, 700);
}

// A fluid's size includes its embedded geometry record. Cubic has none at 172 bytes; the sphere
// fluid is 172 + 80 = 252 and the cylinder fluid is 172 + 88 = 260. The electro sphere fluid is 8
// bytes more than the magnetic one, and the thin film gives 84 + 80 = 164.
TEST(PropertyRecords, RecordSizes)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Record>()> make;
        int size;
    };
    const Case cases[] = {
        {"light source", [] { return std::make_unique<CLightSource>(); }, 56},
        {"sphere", [] { return std::make_unique<CGeometrySphere>(); }, 80},
        {"cylinder", [] { return std::make_unique<CGeometryCylinder>(); }, 88},
        {"magnetic fluid, sphere", [] { return std::make_unique<CFerroElectroFluidProperty>(1); }, 252},
        {"magnetic fluid, cylinder", [] { return std::make_unique<CFerroElectroFluidProperty>(2); }, 260},
        {"magnetic fluid, cubic", [] { return std::make_unique<CFerroElectroFluidProperty>(4); }, 172},
        {"electro fluid, sphere", [] { return std::make_unique<CElectroFluidProperty>(1); }, 260},
        {"thin film, sphere", [] { return std::make_unique<CThinFilmProperty>(1); }, 164},
        {"thin film, octagonal", [] { return std::make_unique<CThinFilmProperty>(6); }, 84},
    };
    for (const Case& c : cases) {
        auto r = c.make();
        EXPECT_EQ(tvtest::StoreBytes([&](CArchive& ar) { r->Serialize(ar); }).size(), c.size) << c.name;
    }
}

TEST(PropertyRecords, MagneticFluidLayoutAndRoundTrip)
{
    CFerroElectroFluidProperty fluid(1);
    fluid.GraphSeriesFlags[1] = 2; // written as 1
    fluid.GraphSeriesFlags[2] = 0;
    fluid.SimulationInterval = 75;
    fluid.Current = 12.5;
    static_cast<CGeometrySphere*>(fluid.Geometry.get())->InnerSphereRadius = 2.25;
    const QByteArray b = tvtest::StoreBytes([&](CArchive& ar) { fluid.Serialize(ar); });
    ASSERT_EQ(b.size(), 252);
    EXPECT_EQ(tvtest::F64At(b, 0), 10.0);   // factor
    EXPECT_EQ(tvtest::F64At(b, 24), -1.57); // Z
    EXPECT_EQ(tvtest::F64At(b, 48), 0.01);  // step X
    EXPECT_EQ(tvtest::I32At(b, 72), 75);    // interval
    // Four one-byte flags at offsets 76 to 79. Flag 1 was set to 2 but is stored as 01, and flag 2
    // is stored as 00.
    EXPECT_EQ(b.mid(76, 4), QByteArray::fromHex("01010001"));
    // The type word is followed by the embedded sphere record, which runs 80 bytes from 84 to 164,
    // where the fluid's own fields begin.
    EXPECT_EQ(tvtest::I32At(b, 80), 1); // geometry type
    EXPECT_EQ(tvtest::F64At(b, 84), 10.0);  // the sphere's factor
    EXPECT_EQ(tvtest::F64At(b, 84 + 72), 2.25); // inner radius
    EXPECT_EQ(tvtest::F64At(b, 164), 50.0);     // volume concentration
    EXPECT_EQ(tvtest::F64At(b, 164 + 7 * 8), 12.5); // current

    // The stored geometry type is read and discarded; flags read nonzero as 1.
    QByteArray edited = b;
    // Stored type 2 does not turn the geometry into a cylinder: loading keeps the type the record
    // was built with and still reads the sphere's 80 bytes.
    qToLittleEndian<qint32>(2, edited.data() + 80);
    // Byte 79 is the fourth flag, GraphSeriesFlags[3].
    edited[79] = char(7);
    CFerroElectroFluidProperty back(1);
    tvtest::LoadBytes(edited, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.GeometryType, 1);
    EXPECT_EQ(back.GraphSeriesFlags[1], 1);
    EXPECT_EQ(back.GraphSeriesFlags[2], 0);
    EXPECT_EQ(back.GraphSeriesFlags[3], 1);
    EXPECT_EQ(back.SimulationInterval, 75);
    EXPECT_EQ(back.Current, 12.5);
    EXPECT_EQ(static_cast<CGeometrySphere*>(back.Geometry.get())->InnerSphereRadius, 2.25);
    const QByteArray again = tvtest::StoreBytes([&](CArchive& ar) { back.Serialize(ar); });
    // The second store matches the original bytes, so the edited type word and flag byte do not
    // survive a round trip.
    EXPECT_EQ(again, b);
}

TEST(PropertyRecords, ShortReadKeepsTheValuesReadSoFar)
{
    CElectroFluidProperty fluid(2);
    fluid.XPos = 3.5;
    fluid.SphereRadius = 9;
    const QByteArray b = tvtest::StoreBytes([&](CArchive& ar) { fluid.Serialize(ar); });
    CElectroFluidProperty back(2);
    EXPECT_THROW(tvtest::LoadBytes(b.left(b.size() - 4), [&](CArchive& ar) { back.Serialize(ar); }),
                 CArchiveException);
    EXPECT_EQ(back.XPos, 3.5);
    EXPECT_EQ(back.SphereRadius, 0.0);
}

// Clone copies the geometry as well as the pointer's target. Setting the original's cylinder
// length to 25 afterwards leaves the clone's at 20.
TEST(PropertyRecords, CloneIsIndependent)
{
    CElectroFluidProperty fluid(2);
    fluid.SphereRadius = 4;
    fluid.GraphSeriesFlags[0] = 0;
    static_cast<CGeometryCylinder*>(fluid.Geometry.get())->CylinderLength = 20;
    auto copy = fluid.Clone();
    static_cast<CGeometryCylinder*>(fluid.Geometry.get())->CylinderLength = 25;
    // Clone returns the base type; the dynamic_cast checks that the dynamic type is still the
    // electro fluid.
    auto* c = dynamic_cast<CElectroFluidProperty*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->SphereRadius, 4);
    EXPECT_EQ(c->GraphSeriesFlags[0], 0);
    EXPECT_EQ(c->GeometryType, 2);
    EXPECT_EQ(static_cast<CGeometryCylinder*>(c->Geometry.get())->CylinderLength, 20);
}

} // namespace
