/*
 * The thin-film record starts with ZPos at 0, stores only its crystal base, clones through
 * CopyValuesFrom and ignores every property change.
 */
#include "core/ThinFilmProperty.h"

IMPLEMENT_DYNAMIC(CThinFilmProperty, CPolygonCrystalPropertyBase)

CThinFilmProperty::CThinFilmProperty(int32_t geometryType) : CPolygonCrystalPropertyBase(geometryType)
{
    ZPos = 0.0;
}

void CThinFilmProperty::Serialize(CArchive& ar) { CPolygonCrystalPropertyBase::Serialize(ar); }

std::unique_ptr<CPolygonCrystalPropertyBase> CThinFilmProperty::Clone() const
{
    // The clone is built with the same geometry type before the values are copied.
    auto copy = std::make_unique<CThinFilmProperty>(GeometryType);
    copy->CopyValuesFrom(*this);
    return copy;
}

void CThinFilmProperty::SetProperty(const QString&, const QString&, const QString&) {}
