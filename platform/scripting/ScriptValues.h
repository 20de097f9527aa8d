#pragma once
// Helpers the engines share to move automation values in and out of their
// languages: the elements of an array, a member's kind and parameters from
// the object's type information, calls that hand values back through pointer
// parameters, object creation by ProgID and a failed call as text.

#include "platform/com/Com.h"

#include <QString>

#include <vector>

// The elements of a one-dimensional array as VARIANTs (copies), in index
// order; false for arrays of more dimensions.
bool ArrayElements(SAFEARRAY* array, std::vector<CComVariant>& out);
// A copy of one element of an array whose elements are of type vt (the
// array's own, VT_VARIANT included) and take size bytes each.
CComVariant ArrayElementValue(VARTYPE vt, UINT size, const void* element);
// A new one-dimensional VT_VARIANT array with lower bound 0 holding copies of values.
SAFEARRAY* ArrayFromValues(const std::vector<CComVariant>& values);

enum class MemberKind { Unknown, Property, Method };
// How the object's type information describes the member: a property read
// without arguments, or a method (including parameterised properties).
// Unknown when the object has no type information.
MemberKind DispatchMemberKind(IDispatch* object, DISPID dispid);

// The entry a call reaches (the method, else the getter with parameters) as
// the type information describes it. Pointer parameters (VT_BYREF | type)
// are the ones through which a member hands values back.
struct MemberSignature {
    bool known = false;            // false without type information
    bool returnsValue = false;     // the member has a value of its own
    std::vector<VARTYPE> params;   // declaration order
    bool HasPointers() const;
};
MemberSignature DispatchMemberSignature(IDispatch* object, DISPID dispid);

// A call (DISPATCH_METHOD | DISPATCH_PROPERTYGET) of a member with pointer
// parameters, for languages without by-reference arguments. Arguments for
// trailing pointer parameters may be missing; any argument given for a
// pointer parameter is only its starting value (a placeholder). Each pointer
// parameter gets storage of its own: a number pointer at least 4096 elements,
// filled from the array or the one value given, so vector members never
// reach past it. *handedBack gets, per pointer parameter in order, what the
// member left there: one value, or an array as long as the one given; a
// member that fails hands them back too. A member that fails without
// describing why gives as *error the first text it wrote into a string
// pointer parameter. Object calls here and below are
// carried to the host's thread when made on another (scriptrun::OnHost).
// *code (when given) as InvokeMember gives it.
HRESULT InvokeWithPointers(IDispatch* object, DISPID dispid, const MemberSignature& signature,
                           std::vector<CComVariant>& args, VARIANT* result, std::vector<CComVariant>* handedBack,
                           QString* error, HRESULT* code = nullptr);

// CLSIDFromProgID (or a braced CLSID) and CoCreateInstance for IDispatch.
HRESULT CreateObjectByProgID(const QString& progId, IDispatch** out);

// Invoke with the arguments in call order (reversed for DISPPARAMS here); a
// property put passes its value as the one named argument. *error gets a
// readable text on failure, *code (when given) the member's own failure code
// where it raised an exception, else the HRESULT.
HRESULT InvokeMember(IDispatch* object, DISPID dispid, WORD flags, std::vector<CComVariant>& args, VARIANT* result,
                     QString* error, HRESULT* code = nullptr);

// The interface of a collection's enumerator (_NewEnum, DISPID_NEWENUM).
inline constexpr IID IID_IEnumVARIANT = GuidLiteral("00020404-0000-0000-C000-000000000046");
struct IEnumVARIANT : IUnknown {
    STDMETHOD(Next)(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
    STDMETHOD(Skip)(ULONG celt) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumVARIANT** ppEnum) = 0;
};
TV_COM_DECLARE_IID(IEnumVARIANT, IID_IEnumVARIANT)
// The items of a collection through its enumerator; false when it has none.
bool CollectionItems(IDispatch* collection, std::vector<CComVariant>& out);

// "<what> failed: <description> (HRESULT 0x80020006)".
QString DescribeFailure(const QString& what, HRESULT hr, const QString& description = {});
