#pragma once
// Helpers the engines share to move automation values in and out of their
// languages: the elements of an array, a member's kind from the object's
// type information, object creation by ProgID and a failed call as text.

#include "platform/com/Com.h"

#include <QString>

#include <vector>

// The elements of a one-dimensional array as VARIANTs (copies), in index
// order; false for arrays of more dimensions.
bool ArrayElements(SAFEARRAY* array, std::vector<CComVariant>& out);
// A new one-dimensional VT_VARIANT array with lower bound 0 holding copies of values.
SAFEARRAY* ArrayFromValues(const std::vector<CComVariant>& values);

enum class MemberKind { Unknown, Property, Method };
// How the object's type information describes the member: a property read
// without arguments, or a method (including parameterised properties).
// Unknown when the object has no type information.
MemberKind DispatchMemberKind(IDispatch* object, DISPID dispid);

// CLSIDFromProgID (or a braced CLSID) and CoCreateInstance for IDispatch.
HRESULT CreateObjectByProgID(const QString& progId, IDispatch** out);

// Invoke with the arguments in call order (reversed for DISPPARAMS here); a
// property put passes its value as the one named argument. *error gets a
// readable text on failure.
HRESULT InvokeMember(IDispatch* object, DISPID dispid, WORD flags, std::vector<CComVariant>& args, VARIANT* result,
                     QString* error);

// "<what> failed: <description> (HRESULT 0x80020006)".
QString DescribeFailure(const QString& what, HRESULT hr, const QString& description = {});
