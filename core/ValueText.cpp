#include "core/ValueText.h"

#include <atomic>
#include <cwchar>
#include <limits>
#include <locale.h>
#include <string>
#include <wchar.h>

namespace {
// The "C" locale, made once: the value texts always use '.', while Qt sets the
// process locale from the environment.
locale_t CLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}
} // namespace

double ValueTextToDouble(const QString& text)
{
    const std::wstring w = text.toStdWString();
    return wcstod_l(w.c_str(), nullptr, CLocale());
}

int32_t ValueTextToInt32(const QString& text)
{
    const std::wstring w = text.toStdWString();
    const long long v = wcstoll_l(w.c_str(), nullptr, 10, CLocale());
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

bool ApplyLabelledDouble(const QString& label, const QString& value, std::initializer_list<LabelledDouble> fields)
{
    for (const LabelledDouble& f : fields) {
        if (label == QLatin1String(f.label)) {
            // A run's worker may read the field meanwhile: stored whole.
            std::atomic_ref<double>(*f.field).store(ValueTextToDouble(value), std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}
