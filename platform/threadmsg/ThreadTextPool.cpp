#include "platform/threadmsg/ThreadTextPool.h"

#include "platform/threadmsg/ThreadMessage.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <mutex>

namespace {

// Whether the buffer's only holder is the pool. The count is read with
// acquire: the window's last reads of the text happen before its release of
// the buffer, and so before the text is overwritten here.
bool HeldAlone(QString& text)
{
    const QArrayData* d = text.data_ptr().d_ptr(); // reads the count, never detaches
    return d && d->ref_.loadAcquire() == 1;
}

// Each Latin-1 character as the UTF-16 unit of the same value.
void WidenLatin1(char16_t* out, const char* latin1, qsizetype size)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(latin1 + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < size; ++i)
        out[i] = char16_t(static_cast<unsigned char>(latin1[i]));
}

// Room for a step report and its like without growing.
constexpr qsizetype kMinCapacity = 320;

// Buffers left by the last pool that went, for the next one.
constexpr size_t kStashBuffers = 1024;
std::mutex g_StashLock;
std::deque<QString> g_Stash;

} // namespace

CThreadTextPool::CThreadTextPool(size_t maxBuffers) : m_nMaxBuffers(maxBuffers)
{
    std::lock_guard guard(g_StashLock);
    m_Buffers.swap(g_Stash);
    while (m_Buffers.size() > m_nMaxBuffers)
        m_Buffers.pop_back();
}

CThreadTextPool::~CThreadTextPool()
{
    while (m_Buffers.size() > kStashBuffers)
        m_Buffers.pop_back();
    std::lock_guard guard(g_StashLock);
    if (g_Stash.empty())
        m_Buffers.swap(g_Stash);
}

QString CThreadTextPool::TakeBuffer(qsizetype size)
{
    while (!m_Buffers.empty()) {
        if (HeldAlone(m_Buffers.front())) {
            QString buffer = std::move(m_Buffers.front());
            m_Buffers.pop_front();
            if (buffer.capacity() < size)
                buffer.reserve(size);
            return buffer;
        }
        // The oldest is still out there. With room for more, a new one is
        // made beside it; with none, the pool lets go of it.
        if (m_Buffers.size() < m_nMaxBuffers)
            break;
        m_Buffers.pop_front();
    }
    QString buffer;
    buffer.reserve(std::max(size, kMinCapacity));
    return buffer;
}

bool CThreadTextPool::PostText(int32_t code, const char* latin1, qsizetype size)
{
    QString text = TakeBuffer(size);
    text.resize(size); // the pool holds it alone: no new buffer
    // The pool's own reference is taken before the text is written (its
    // count's locked update then has no writes to wait for), and the text is
    // written past the sharing: the other holder is the pool itself, and the
    // window sees the text only once it is posted.
    char16_t* out = text.data_ptr().data();
    if (m_nMaxBuffers > 0)
        m_Buffers.push_back(text);
    WidenLatin1(out, latin1, size);
    // The next text's buffer is most likely the oldest: ask for its first
    // lines now, so that taking them from the window's processor overlaps
    // with the work until then.
    if (!m_Buffers.empty())
        if (const QArrayData* d = m_Buffers.front().data_ptr().d_ptr())
            for (int line = 0; line < 10; ++line)
                __builtin_prefetch(reinterpret_cast<const char*>(d) + 64 * line, 1);
    return PostThreadMessage(code, std::make_unique<CThreadMsgText>(std::move(text)));
}
