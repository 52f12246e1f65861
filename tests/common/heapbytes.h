// The bytes the process holds from the heap now: the address sanitizer's
// own count in a sanitizer build (its allocator stands in for the C
// library's), the C library's otherwise. Meant for differences taken around
// a piece of work in one thread, not for absolute figures.
#pragma once

#include <QGraphicsItem>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QStyleOptionGraphicsItem>
#include <QtGlobal>
#include <QtTest>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KAV_HEAPBYTES_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAV_HEAPBYTES_ASAN 1
#endif
#endif

#ifdef KAV_HEAPBYTES_ASAN
// From the sanitizer's run-time library (its interface header is not always
// installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace KavTest {

// Whether heapBytes() counts exactly what is held: always under the address
// sanitizer; with the C library's heap only when its per-thread cache is
// off (GLIBC_TUNABLES=glibc.malloc.tcache_count=0, as the suite runs the
// GUI areas), since the blocks that cache holds count as in use.
inline bool heapBytesExact()
{
#ifdef KAV_HEAPBYTES_ASAN
    return true;
#else
    return qEnvironmentVariable("GLIBC_TUNABLES").contains(QLatin1String("glibc.malloc.tcache_count=0"));
#endif
}

inline long long heapBytes()
{
#ifdef KAV_HEAPBYTES_ASAN
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#else
    const struct mallinfo info = mallinfo();
    return static_cast<long long>(info.uordblks) + static_cast<long long>(info.hblkhd);
#endif
}

// The heap bytes that painting items once more leaves held (Qt's raster
// engine keeps a converted copy with a painter path it draws, for as long
// as that path lives). The painter's own first-use allocations are made
// before the count starts.
inline long long bytesKeptByPainting(const QList<QGraphicsItem *> &items)
{
    auto paintAll = [](const QList<QGraphicsItem *> &list) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionGraphicsItem option;
        for (QGraphicsItem *item : list) {
            option.exposedRect = item->boundingRect();
            item->paint(&painter, &option, nullptr);
        }
    };
    {
        QPainterPath path;
        path.addRect(0, 0, 10, 10);
        paintAll({});
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.drawPath(QPainterPath(path));
        painter.fillPath(QPainterPath(path), Qt::white);
        painter.strokePath(QPainterPath(path), QPen(Qt::black, 0));
    }
    const long long before = heapBytes();
    paintAll(items);
    return heapBytes() - before;
}

// A painter path made by make, with the heap bytes making it left held and
// the room its elements take.
struct HeldPath
{
    QPainterPath path;
    long long held = 0;
    long long needed = 0;
};

template <class Make>
HeldPath heldPath(Make make)
{
    const long long before = heapBytes();
    HeldPath result{make()};
    result.held = heapBytes() - before;
    result.needed =
        result.path.elementCount() * static_cast<long long>(sizeof(QPainterPath::Element));
    return result;
}

} // namespace KavTest

// Skips the test function where heapBytes() is not exact.
#define KAV_SKIP_UNLESS_HEAP_COUNT_EXACT()                                                     \
    do {                                                                                       \
        if (!KavTest::heapBytesExact())                                                        \
            QSKIP("the heap count is exact under the address sanitizer or with "               \
                  "GLIBC_TUNABLES=glibc.malloc.tcache_count=0");                               \
    } while (false)
