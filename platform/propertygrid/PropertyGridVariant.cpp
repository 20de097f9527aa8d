#include "platform/propertygrid/PropertyGridVariant.h"

bool PropertyGridValueToVariant(const QVariant& value, VARIANT* out)
{
    if (!out)
        return false;
    VariantInit(out);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        out->vt = VT_R8;
        out->dblVal = value.toDouble();
        return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        out->vt = VT_INT;
        out->intVal = value.toInt();
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // Colours (COLORREF) travel as a signed 32-bit value.
        out->vt = VT_I4;
        out->lVal = static_cast<LONG>(value.toUInt());
        return true;
    case QMetaType::LongLong:
    case QMetaType::Long:
        out->vt = VT_I8;
        out->llVal = value.toLongLong();
        return true;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        out->vt = VT_UI8;
        out->ullVal = value.toULongLong();
        return true;
    case QMetaType::Bool:
        out->vt = VT_BOOL;
        out->boolVal = value.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    case QMetaType::QString:
        out->vt = VT_BSTR;
        out->bstrVal = BstrFromQString(value.toString());
        return true;
    default:
        return false;
    }
}

QVariant PropertyGridValueFromVariant(const VARIANT& value)
{
    CComVariant v;
    if (FAILED(VariantCopyInd(&v, &value)))
        return {};
    switch (v.vt) {
    case VT_R8: return QVariant(v.dblVal);
    case VT_R4: return QVariant(double(v.fltVal));
    case VT_INT: return QVariant(int(v.intVal));
    case VT_I4: return QVariant(int(v.lVal));
    case VT_I2: return QVariant(int(v.iVal));
    case VT_I1: return QVariant(int(v.cVal));
    case VT_UI1: return QVariant(int(v.bVal));
    case VT_UI2: return QVariant(int(v.uiVal));
    case VT_UI4: return QVariant(uint(v.ulVal));
    case VT_UINT: return QVariant(uint(v.uintVal));
    case VT_I8: return QVariant(qlonglong(v.llVal));
    case VT_UI8: return QVariant(qulonglong(v.ullVal));
    case VT_BOOL: return QVariant(v.boolVal != VARIANT_FALSE);
    case VT_BSTR: return QVariant(QStringFromBstr(v.bstrVal));
    case VT_EMPTY: return QVariant(QString());
    default: {
        // Anything else that has a text form is kept as its text.
        QString text;
        if (VariantToText(v, text))
            return QVariant(text);
        return {};
    }
    }
}

bool PropertyGridValueText(const QVariant& value, QString& text)
{
    CComVariant v;
    if (!PropertyGridValueToVariant(value, &v))
        return false;
    return VariantToText(v, text);
}
