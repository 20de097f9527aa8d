/*
 * Converts values both ways between QtDBus message arguments and automation VARIANTs and
 * SAFEARRAYs. VariantFromBus tries, in order, a scalar, an unwrapped QDBusVariant, an object path
 * resolved through the caller's ObjectMapper, and then a one- or two-dimensional array.
 * VariantToBus mirrors this: arrays go through ArrayToBus, objects become paths, and scalars go
 * through ElementToBus. NumbersFromBus and NumbersToBus move raw number buffers with the same
 * element rules. Every public entry that builds bus lists first calls RegisterTypes, so nested
 * lists can be marshalled.
 */
#include "platform/dbus/BusValues.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>

#include <cstring>
#include <vector>

namespace tvdbus {

namespace {

// Limits how many nested QDBusVariant wrappers VariantFromBus unwraps before it gives up, so a
// deeply wrapped message cannot recurse without end.
constexpr int kMaxDepth = 8;

// Registers QList<QList<T>> with QtDBus so the two-dimensional "aa<type>" values built by NestedOf
// can be marshalled.
template <class T>
void RegisterNested()
{
    qDBusRegisterMetaType<QList<QList<T>>>();
}

// A function-local static initialiser runs once even under concurrent calls, so registration
// happens only on the first call.
void RegisterTypes()
{
    static const bool done = [] {
        RegisterNested<uchar>();
        RegisterNested<short>();
        RegisterNested<ushort>();
        RegisterNested<int>();
        RegisterNested<uint>();
        RegisterNested<qlonglong>();
        RegisterNested<qulonglong>();
        RegisterNested<double>();
        RegisterNested<bool>();
        RegisterNested<QString>();
        return true;
    }();
    (void)done;
}

// Number types that NumbersFromBus accepts and that ArrayToBus converts; VT_BOOL counts as a
// number here.
bool IsNumberType(VARTYPE vt)
{
    switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4:
    case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_BOOL:
        return true;
    default:
        return false;
    }
}

// A scalar bus value as a VARIANT of its natural type; false when it is no scalar.
bool ScalarFromBus(const QVariant& v, VARIANT* out)
{
    // The VARIANT type follows the QMetaType that QtDBus produced for the D-Bus type, so a bus "n"
    // arrives as Short and becomes VT_I2.
    switch (v.metaType().id()) {
    case QMetaType::Bool: out->vt = VT_BOOL; out->boolVal = v.toBool() ? VARIANT_TRUE : VARIANT_FALSE; return true;
    case QMetaType::UChar: out->vt = VT_UI1; out->bVal = v.value<uchar>(); return true;
    case QMetaType::Short: out->vt = VT_I2; out->iVal = v.value<short>(); return true;
    case QMetaType::UShort: out->vt = VT_UI2; out->uiVal = v.value<ushort>(); return true;
    case QMetaType::Int: out->vt = VT_I4; out->lVal = v.toInt(); return true;
    case QMetaType::UInt: out->vt = VT_UI4; out->ulVal = v.toUInt(); return true;
    case QMetaType::LongLong: out->vt = VT_I8; out->llVal = v.toLongLong(); return true;
    case QMetaType::ULongLong: out->vt = VT_UI8; out->ullVal = v.toULongLong(); return true;
    case QMetaType::Double: out->vt = VT_R8; out->dblVal = v.toDouble(); return true;
    // The new BSTR belongs to `out`; callers release it with VariantClear.
    case QMetaType::QString: out->vt = VT_BSTR; out->bstrVal = BstrFromQString(v.toString()); return true;
    default: return false;
    }
}

// Elements of a bus array as QVariants (scalars, or nested arrays as their
// own QVariant); false when the value is no array.
bool ArrayElements(const QVariant& value, QList<QVariant>& elements, QString& elementSignature)
{
    // QtDBus delivers "ay" as a QByteArray and "as" as a QStringList rather than as a
    // QDBusArgument, so these two forms are unpacked here with their element signature set by
    // hand.
    if (value.metaType() == QMetaType::fromType<QByteArray>()) {
        for (char c : value.toByteArray())
            elements << QVariant::fromValue(static_cast<uchar>(c));
        elementSignature = QStringLiteral("y");
        return true;
    }
    if (value.metaType() == QMetaType::fromType<QStringList>()) {
        for (const QString& s : value.toStringList())
            elements << s;
        elementSignature = QStringLiteral("s");
        return true;
    }
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return false;
    const QDBusArgument arg = value.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::ArrayType)
        return false;
    // The array's signature minus the leading 'a' is the element signature; for example "aai"
    // leaves "ai", which ArrayFromBus treats as rows.
    const QString signature = arg.currentSignature();
    elementSignature = signature.mid(1);
    arg.beginArray();
    while (!arg.atEnd())
        elements << arg.asVariant();
    arg.endArray();
    return true;
}

// Only a single-character basic signature maps to a type; "ai" or "v" give VT_EMPTY, which callers
// treat as no array element type.
VARTYPE ElementTypeOf(const QString& signature)
{
    if (signature.size() != 1)
        return VT_EMPTY;
    switch (signature[0].toLatin1()) {
    case 'b': return VT_BOOL;
    case 'y': return VT_UI1;
    case 'n': return VT_I2;
    case 'q': return VT_UI2;
    case 'i': return VT_I4;
    case 'u': return VT_UI4;
    case 'x': return VT_I8;
    case 't': return VT_UI8;
    case 'd': return VT_R8;
    case 's': return VT_BSTR;
    default: return VT_EMPTY;
    }
}

// Stores a scalar VARIANT as an element of `vt` at `slot`.
HRESULT StoreElement(const VARIANT& scalar, VARTYPE vt, void* slot)
{
    // VariantChangeType does the range and type conversion, so a failure such as a value out of
    // range for `vt` is returned unchanged.
    VARIANT converted;
    VariantInit(&converted);
    HRESULT hr = VariantChangeType(&converted, &scalar, 0, vt);
    if (FAILED(hr))
        return hr;
    if (vt == VT_BSTR) {
        *static_cast<BSTR*>(slot) = converted.bstrVal; // the array owns it now
        return S_OK;
    }
    // Every union member of a VARIANT starts at the same address, so copying the first
    // element-size bytes of llVal yields the converted value for any width; for VT_I2, two bytes
    // are copied.
    std::memcpy(slot, &converted.llVal, SafeArrayElementSize(vt));
    return S_OK;
}

// `depth` is not used here; the recursion limit applies only to QDBusVariant unwrapping in
// VariantFromBus.
HRESULT ArrayFromBus(const QVariant& value, VARIANT* out, int depth)
{
    QList<QVariant> rows;
    QString elementSignature;
    if (!ArrayElements(value, rows, elementSignature))
        return DISP_E_TYPEMISMATCH;

    // Example: "aad" with two rows of three doubles gives bounds {2,1} and {3,1}, so elements are
    // stored at indices (1..2, 1..3).
    if (elementSignature.startsWith(u'a')) {
        // Rows of columns: a two-dimensional array, lower bounds 1.
        const VARTYPE vt = ElementTypeOf(elementSignature.mid(1));
        if (vt == VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        // Rows are collected first so every row's length is checked before the SAFEARRAY is
        // allocated.
        std::vector<QList<QVariant>> cells;
        qsizetype columns = -1;
        for (const QVariant& row : rows) {
            QList<QVariant> rowCells;
            QString rowSignature;
            if (!ArrayElements(row, rowCells, rowSignature))
                return DISP_E_TYPEMISMATCH;
            if (columns >= 0 && rowCells.size() != columns)
                return DISP_E_TYPEMISMATCH; // ragged rows have no array form
            columns = rowCells.size();
            cells.push_back(std::move(rowCells));
        }
        // With no rows, columns stays -1 and becomes 0, so an empty "aa<type>" yields a 0-by-0
        // array.
        SAFEARRAYBOUND bounds[2] = {{ULONG(cells.size()), 1}, {ULONG(columns < 0 ? 0 : columns), 1}};
        SAFEARRAY* psa = SafeArrayCreate(vt, 2, bounds);
        if (!psa)
            return E_OUTOFMEMORY;
        for (size_t r = 0; r < cells.size(); ++r) {
            for (qsizetype c = 0; c < columns; ++c) {
                VARIANT scalar;
                VariantInit(&scalar);
                if (!ScalarFromBus(cells[r][c], &scalar)) {
                    SafeArrayDestroy(psa);
                    return DISP_E_TYPEMISMATCH;
                }
                VARIANT converted;
                VariantInit(&converted);
                HRESULT hr = VariantChangeType(&converted, &scalar, 0, vt);
                // SafeArrayPutElement copies a BSTR it is given, so the converted string is
                // cleared afterwards in both the success and the failure case.
                VariantClear(&scalar);
                const LONG index[2] = {LONG(r + 1), LONG(c + 1)};
                if (SUCCEEDED(hr))
                    hr = SafeArrayPutElement(psa, index, vt == VT_BSTR ? static_cast<const void*>(converted.bstrVal)
                                                                       : static_cast<const void*>(&converted.llVal));
                VariantClear(&converted);
                if (FAILED(hr)) {
                    SafeArrayDestroy(psa);
                    return hr;
                }
            }
        }
        out->vt = VARTYPE(VT_ARRAY | vt);
        out->parray = psa;
        (void)depth;
        return S_OK;
    }

    // One-dimensional path: elements are written straight into the locked data with lower bound 0.
    const VARTYPE vt = ElementTypeOf(elementSignature);
    if (vt == VT_EMPTY) {
        // "av" with no elements is the VARIANT without a value.
        if (elementSignature == QStringLiteral("v") && rows.isEmpty()) {
            out->vt = VT_EMPTY;
            return S_OK;
        }
        return DISP_E_TYPEMISMATCH;
    }
    SAFEARRAY* psa = SafeArrayCreateVector(vt, 0, ULONG(rows.size()));
    if (!psa)
        return E_OUTOFMEMORY;
    void* data = nullptr;
    // The data stays locked across the loop; StoreElement hands each BSTR to the array, and
    // SafeArrayDestroy on failure releases whatever has been stored.
    SafeArrayAccessData(psa, &data);
    HRESULT hr = S_OK;
    // The loop stops at the first failed conversion, and the break covers a non-scalar element.
    for (qsizetype i = 0; i < rows.size() && SUCCEEDED(hr); ++i) {
        VARIANT scalar;
        VariantInit(&scalar);
        if (!ScalarFromBus(rows[i], &scalar)) {
            hr = DISP_E_TYPEMISMATCH;
            break;
        }
        hr = StoreElement(scalar, vt, static_cast<char*>(data) + size_t(i) * SafeArrayElementSize(vt));
        VariantClear(&scalar);
    }
    SafeArrayUnaccessData(psa);
    if (FAILED(hr)) {
        SafeArrayDestroy(psa);
        return hr;
    }
    out->vt = VARTYPE(VT_ARRAY | vt);
    out->parray = psa;
    return S_OK;
}

// One element of `vt` at `slot` as a bus value.
QVariant ElementToBus(VARTYPE vt, const void* slot)
{
    // Each case reads exactly the width of `vt` from `slot`; VT_I1 widens to short and VT_R4 to
    // double, so they travel as "n" and "d".
    switch (vt) {
    case VT_I1: return QVariant::fromValue(short(*static_cast<const signed char*>(slot)));
    case VT_UI1: return QVariant::fromValue(*static_cast<const uchar*>(slot));
    case VT_I2: return QVariant::fromValue(*static_cast<const short*>(slot));
    case VT_UI2: return QVariant::fromValue(*static_cast<const ushort*>(slot));
    case VT_I4: case VT_INT: case VT_ERROR: return QVariant::fromValue(int(*static_cast<const int32_t*>(slot)));
    case VT_UI4: case VT_UINT: return QVariant::fromValue(uint(*static_cast<const uint32_t*>(slot)));
    case VT_I8: return QVariant::fromValue(qlonglong(*static_cast<const int64_t*>(slot)));
    case VT_UI8: return QVariant::fromValue(qulonglong(*static_cast<const uint64_t*>(slot)));
    case VT_R4: return QVariant::fromValue(double(*static_cast<const float*>(slot)));
    case VT_R8: case VT_DATE: return QVariant::fromValue(*static_cast<const double*>(slot));
    case VT_BOOL: return QVariant::fromValue(*static_cast<const VARIANT_BOOL*>(slot) != 0);
    case VT_BSTR: return QVariant::fromValue(QStringFromBstr(*static_cast<const BSTR*>(slot)));
    default: return QVariant();
    }
}

// Builds a typed QList so QtDBus marshals a concrete "a<type>" instead of an array of variants.
template <class T>
QVariant ListOf(const std::vector<QVariant>& items)
{
    QList<T> list;
    list.reserve(qsizetype(items.size()));
    for (const QVariant& v : items)
        list << v.value<T>();
    return QVariant::fromValue(list);
}

// A list of elements of one bus type as the bus array of that type.
QVariant TypedList(VARTYPE vt, const std::vector<QVariant>& items)
{
    // Types without a case give an invalid QVariant.
    switch (vt) {
    case VT_UI1: {
        QByteArray bytes;
        for (const QVariant& v : items)
            bytes.append(char(v.value<uchar>()));
        return bytes;
    }
    case VT_I1: case VT_I2: return ListOf<short>(items);
    case VT_UI2: return ListOf<ushort>(items);
    case VT_I4: case VT_INT: case VT_ERROR: return ListOf<int>(items);
    case VT_UI4: case VT_UINT: return ListOf<uint>(items);
    case VT_I8: return ListOf<qlonglong>(items);
    case VT_UI8: return ListOf<qulonglong>(items);
    case VT_R4: case VT_R8: case VT_DATE: return ListOf<double>(items);
    case VT_BOOL: return ListOf<bool>(items);
    case VT_BSTR: return ListOf<QString>(items);
    default: return QVariant();
    }
}

template <class T>
QVariant NestedOf(const std::vector<std::vector<QVariant>>& rows)
{
    QList<QList<T>> out;
    for (const auto& row : rows) {
        QList<T> list;
        for (const QVariant& v : row)
            list << v.value<T>();
        out << list;
    }
    return QVariant::fromValue(out);
}

// By-reference arrays are refused, and only numbers, VT_BOOL and strings are converted.
HRESULT ArrayToBus(const VARIANT& value, QVariant* out)
{
    SAFEARRAY* psa = (value.vt & VT_BYREF) ? nullptr : value.parray;
    const VARTYPE vt = VARTYPE(value.vt & ~VT_ARRAY);
    if (!psa || (!IsNumberType(vt) && vt != VT_BSTR))
        return DISP_E_TYPEMISMATCH;
    const UINT dims = SafeArrayGetDim(psa);
    if (dims == 1) {
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(psa, 1, &lo);
        SafeArrayGetUBound(psa, 1, &hi);
        std::vector<QVariant> items;
        for (LONG i = lo; i <= hi; ++i) {
            // A 16-byte, 8-aligned buffer holds any element of the accepted types;
            // SafeArrayGetElement returns a copied BSTR, which is freed once ElementToBus has made
            // its QString.
            alignas(8) unsigned char slot[16] = {};
            SafeArrayGetElement(psa, &i, slot);
            items.push_back(ElementToBus(vt, slot));
            if (vt == VT_BSTR)
                SysFreeString(*reinterpret_cast<BSTR*>(slot));
        }
        *out = TypedList(vt, items);
        return S_OK;
    }
    // Dimension 1 becomes the outer list (rows) and dimension 2 the inner one (columns), whatever
    // the lower bounds; a 2-by-3 array becomes a list of 2 lists of 3.
    if (dims == 2) {
        LONG lo1 = 0, hi1 = -1, lo2 = 0, hi2 = -1;
        SafeArrayGetLBound(psa, 1, &lo1);
        SafeArrayGetUBound(psa, 1, &hi1);
        SafeArrayGetLBound(psa, 2, &lo2);
        SafeArrayGetUBound(psa, 2, &hi2);
        std::vector<std::vector<QVariant>> rows;
        for (LONG r = lo1; r <= hi1; ++r) {
            std::vector<QVariant> row;
            for (LONG c = lo2; c <= hi2; ++c) {
                const LONG index[2] = {r, c};
                alignas(8) unsigned char slot[16] = {};
                SafeArrayGetElement(psa, index, slot);
                row.push_back(ElementToBus(vt, slot));
                if (vt == VT_BSTR)
                    SysFreeString(*reinterpret_cast<BSTR*>(slot));
            }
            rows.push_back(std::move(row));
        }
        switch (vt) {
        case VT_UI1: *out = NestedOf<uchar>(rows); break;
        case VT_I1: case VT_I2: *out = NestedOf<short>(rows); break;
        case VT_UI2: *out = NestedOf<ushort>(rows); break;
        case VT_I4: *out = NestedOf<int>(rows); break;
        case VT_UI4: *out = NestedOf<uint>(rows); break;
        case VT_I8: *out = NestedOf<qlonglong>(rows); break;
        case VT_UI8: *out = NestedOf<qulonglong>(rows); break;
        case VT_R4: case VT_R8: case VT_DATE: *out = NestedOf<double>(rows); break;
        case VT_BOOL: *out = NestedOf<bool>(rows); break;
        case VT_BSTR: *out = NestedOf<QString>(rows); break;
        default: return DISP_E_TYPEMISMATCH;
        }
        return S_OK;
    }
    // Arrays of three or more dimensions have no bus form.
    return DISP_E_TYPEMISMATCH;
}

} // namespace

// Several VARIANT types share one D-Bus type: VT_I1 and VT_UI1 both give "y", VT_R4 and VT_R8 both
// give "d", and both interface kinds give "o".
QString DBusTypeOf(VARTYPE vt)
{
    switch (vt) {
    case VT_I4: return QStringLiteral("i");
    case VT_UI4: return QStringLiteral("u");
    case VT_I2: return QStringLiteral("n");
    case VT_UI2: return QStringLiteral("q");
    case VT_I1: case VT_UI1: return QStringLiteral("y");
    case VT_R4: case VT_R8: return QStringLiteral("d");
    case VT_I8: return QStringLiteral("x");
    case VT_UI8: return QStringLiteral("t");
    case VT_BSTR: return QStringLiteral("s");
    case VT_VARIANT: return QStringLiteral("v");
    case VT_DISPATCH: case VT_UNKNOWN: return QStringLiteral("o");
    case VT_BOOL: return QStringLiteral("b");
    default: return QString();
    }
}

HRESULT VariantFromBus(const QVariant& value, VARIANT* out, const ObjectMapper& objects, int depth)
{
    RegisterTypes();
    // VT_EMPTY is set first, so every failure path leaves `out` without a value to clear.
    out->vt = VT_EMPTY;
    if (depth > kMaxDepth)
        return DISP_E_TYPEMISMATCH;
    if (ScalarFromBus(value, out))
        return S_OK;
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return VariantFromBus(value.value<QDBusVariant>().variant(), out, objects, depth + 1);
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        // Without a toObject mapper, or for a path the mapper does not know, the object is
        // refused; the pointer it returns is stored as is.
        IDispatch* object = objects.toObject ? objects.toObject(value.value<QDBusObjectPath>().path()) : nullptr;
        if (!object)
            return DISP_E_TYPEMISMATCH;
        out->vt = VT_DISPATCH;
        out->pdispVal = object;
        return S_OK;
    }
    return ArrayFromBus(value, out, depth);
}

HRESULT VariantToBus(const VARIANT& value, QVariant* out, const ObjectMapper& objects)
{
    RegisterTypes();
    // This test comes before the array check, so a by-reference array is also sent as a plain
    // number.
    if (value.vt & VT_BYREF) {
        // Never followed: the value field itself, as a handle.
        *out = QVariant::fromValue(qulonglong(value.ullVal));
        return S_OK;
    }
    if (value.vt & VT_ARRAY)
        return ArrayToBus(value, out);
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
        *out = QVariant::fromValue(QVariantList());
        return S_OK;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        // An empty path from the mapper, or a missing mapper, means the object has no bus form.
        const QString path = objects.toPath ? objects.toPath(value.punkVal) : QString();
        if (path.isEmpty())
            return DISP_E_TYPEMISMATCH;
        *out = QVariant::fromValue(QDBusObjectPath(path));
        return S_OK;
    }
    case VT_VARIANT:
        return DISP_E_TYPEMISMATCH;
    // Currency has no D-Bus type, so it is converted to double and sent as "d".
    case VT_CY: {
        VARIANT d;
        VariantInit(&d);
        if (FAILED(VariantChangeType(&d, &value, 0, VT_R8)))
            return DISP_E_TYPEMISMATCH;
        *out = QVariant::fromValue(d.dblVal);
        return S_OK;
    }
    default: {
        // ElementToBus reads the value's own storage; a BSTR is sent straight from bstrVal, and a
        // type it does not know gives an invalid QVariant, which is refused.
        const QVariant v = ElementToBus(value.vt, &value.llVal);
        if (value.vt == VT_BSTR) {
            *out = QVariant::fromValue(QStringFromBstr(value.bstrVal));
            return S_OK;
        }
        if (!v.isValid())
            return DISP_E_TYPEMISMATCH;
        *out = v;
        return S_OK;
    }
    }
}

// The whole array is unpacked just to count it, so the cost grows with the array's length.
qsizetype BusArrayLength(const QVariant& value)
{
    QList<QVariant> elements;
    QString signature;
    if (!ArrayElements(value, elements, signature))
        return -1;
    return elements.size();
}

// Writes at most `capacity` elements but returns the full bus count, so a caller can tell
// truncation from a result larger than `capacity`; for example, 5 bus elements with capacity 3
// write 3 and return 5.
qsizetype NumbersFromBus(const QVariant& value, VARTYPE vt, void* data, qsizetype capacity)
{
    QList<QVariant> elements;
    QString signature;
    if (!ArrayElements(value, elements, signature) || !IsNumberType(vt))
        return -1;
    const size_t size = SafeArrayElementSize(vt);
    for (qsizetype i = 0; i < elements.size() && i < capacity; ++i) {
        VARIANT scalar;
        VariantInit(&scalar);
        // Strings are refused even though ScalarFromBus accepts them, because the target is a
        // number buffer.
        if (!ScalarFromBus(elements[i], &scalar) || scalar.vt == VT_BSTR) {
            VariantClear(&scalar);
            return -1;
        }
        // A byte given for a signed char keeps its bits.
        if (vt == VT_I1 && scalar.vt == VT_UI1) {
            *static_cast<signed char*>(static_cast<void*>(static_cast<char*>(data) + size_t(i))) =
                static_cast<signed char>(scalar.bVal);
            // A signed char is one byte wide, so the byte index is the element index.
            continue;
        }
        if (FAILED(StoreElement(scalar, vt, static_cast<char*>(data) + size_t(i) * size)))
            return -1;
    }
    return elements.size();
}

QVariant NumbersToBus(VARTYPE vt, const void* data, qsizetype count)
{
    RegisterTypes();
    // Both byte widths are sent as one "ay" blob copied straight from `data`.
    if (vt == VT_I1 || vt == VT_UI1)
        return QByteArray(static_cast<const char*>(data), count);
    std::vector<QVariant> items;
    items.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        items.push_back(ElementToBus(vt, static_cast<const char*>(data) + size_t(i) * SafeArrayElementSize(vt)));
    return TypedList(vt, items);
}

} // namespace tvdbus
