#pragma once
// BSTR: a length-prefixed UTF-16 string. The 32-bit byte count sits in the four
// bytes before the first character, and a zero character follows the text, so
// a BSTR can hold embedded zeros and still be read as a plain wide string. A
// null BSTR is the empty text. Every BSTR comes from this one allocator, which
// the program and its add-ins share, so either side may free the other's.

#include "platform/com/ComBase.h"

#include <QString>

#include <memory>

using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* psz);
BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch);          // pch may be null: zero-filled
BSTR SysAllocStringByteLen(const char* psz, UINT len);          // raw bytes, len bytes
int SysReAllocString(BSTR* pbstr, const OLECHAR* psz);          // TRUE/FALSE
int SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT cch);
void SysFreeString(BSTR bstr);                                   // null is fine
UINT SysStringLen(BSTR bstr);                                    // characters; 0 for null
UINT SysStringByteLen(BSTR bstr);                                // bytes; 0 for null

// Number of BSTRs allocated and not yet freed in this process (leak checks in tests).
long SysLiveStringCount();

// Conversions. A null BSTR reads as the empty text; embedded zeros are kept.
BSTR BstrFromQString(const QString& text);                       // new BSTR, caller frees
QString QStringFromBstr(const OLECHAR* bstr);                    // uses the length prefix

// Owns one BSTR (the class library's CComBSTR).
class CComBSTR {
public:
    BSTR m_str = nullptr;

    CComBSTR() = default;
    CComBSTR(const OLECHAR* psz) : m_str(psz ? SysAllocString(psz) : nullptr) {}
    CComBSTR(const QString& text) : m_str(BstrFromQString(text)) {}
    CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
    CComBSTR(CComBSTR&& other) noexcept : m_str(other.m_str) { other.m_str = nullptr; }
    ~CComBSTR() { SysFreeString(m_str); }
    CComBSTR& operator=(const CComBSTR& other)
    {
        if (this != std::addressof(other)) {
            SysFreeString(m_str);
            m_str = other.Copy();
        }
        return *this;
    }
    CComBSTR& operator=(CComBSTR&& other) noexcept
    {
        if (this != std::addressof(other)) {
            SysFreeString(m_str);
            m_str = other.m_str;
            other.m_str = nullptr;
        }
        return *this;
    }
    operator BSTR() const { return m_str; }
    BSTR* operator&() { return &m_str; }
    UINT Length() const { return SysStringLen(m_str); }
    BSTR Copy() const { return m_str ? SysAllocStringLen(m_str, SysStringLen(m_str)) : nullptr; }
    BSTR Detach()
    {
        BSTR s = m_str;
        m_str = nullptr;
        return s;
    }
    void Attach(BSTR s)
    {
        SysFreeString(m_str);
        m_str = s;
    }
    void Empty()
    {
        SysFreeString(m_str);
        m_str = nullptr;
    }
    QString ToQString() const { return QStringFromBstr(m_str); }
};
