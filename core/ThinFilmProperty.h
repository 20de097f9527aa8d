#pragma once
// The thin-film material: the crystal part only. The mode is not implemented,
// so the record takes no property change at all.

#include "core/PolygonCrystalPropertyBase.h"

class CThinFilmProperty : public CPolygonCrystalPropertyBase {
    DECLARE_DYNAMIC(CThinFilmProperty)

public:
    explicit CThinFilmProperty(int32_t geometryType);

    // Record: the crystal part only (84 bytes + geometry).
    void Serialize(CArchive& ar) override;
    std::unique_ptr<CPolygonCrystalPropertyBase> Clone() const override;

    // Ignores every label, its bases' included.
    void SetProperty(const QString& groupLabel, const QString& propertyLabel, const QString& valueText) override;
};
