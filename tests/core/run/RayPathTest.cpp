// The stored light path: blocks that never move, read incrementally by any
// number of readers while one thread appends.
#include "core/RayPath.h"
#include "core/Vector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Every point a reader has taken, in order, kept as a view keeps its copy.
struct Reader {
    uint64_t Generation = 0;
    std::vector<float> Points;
    size_t Take(const CRayPath& path)
    {
        const uint64_t before = Generation;
        size_t from = Points.size() / 3;
        bool first = true;
        const size_t total = path.ReadFrom(Generation, from, [&](const float* xyz, size_t n) {
            if (first && Generation != before)
                Points.clear();
            first = false;
            Points.insert(Points.end(), xyz, xyz + 3 * n);
        });
        if (Generation != before && first)
            Points.clear();
        return total;
    }
};

float Coordinate(size_t i, int k) { return float(i) * 3.0f + float(k); }

} // namespace

TEST(RayPath, ReadersTakeOnlyNewPointsAcrossBlocksAndStartOverOnANewPath)
{
    CRayPath path;
    const int32_t liveBefore = vector::s_nInstanceCount.load();
    path.Clear(vector(0, 1, 2));
    Reader a, b;
    const size_t counts[] = {1, 2, CRayPath::kBlockPoints - 1, CRayPath::kBlockPoints, CRayPath::kBlockPoints + 1,
                             3 * CRayPath::kBlockPoints + 17};
    size_t have = 1;
    for (size_t n : counts) {
        for (; have < n; ++have)
            path.Append(Coordinate(have, 0), Coordinate(have, 1), Coordinate(have, 2));
        EXPECT_EQ(a.Take(path), n);
        ASSERT_EQ(a.Points.size(), 3 * n);
        for (size_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(a.Points[3 * i + k], Coordinate(i, k)) << "point " << i << " after " << n;
    }
    // A second reader that comes late takes the whole path at once.
    EXPECT_EQ(b.Take(path), have);
    EXPECT_EQ(b.Points, a.Points);
    // Each stored point counts as a live vector, and no longer once it goes.
    EXPECT_EQ(vector::s_nInstanceCount.load() - liveBefore, int32_t(have));
    const std::vector<vector> copy = path.Copy();
    ASSERT_EQ(copy.size(), have);
    EXPECT_EQ(copy[CRayPath::kBlockPoints].y, Coordinate(CRayPath::kBlockPoints, 1));

    // A new path: a new generation, and readers start over from its start.
    path.Clear(vector(7, 8, 9));
    EXPECT_EQ(a.Take(path), 1u);
    EXPECT_EQ(a.Points, (std::vector<float>{7, 8, 9}));
    EXPECT_EQ(vector::s_nInstanceCount.load() - liveBefore, 1 + int32_t(copy.size()));
}

TEST(RayPath, AReaderKeepsReadingWhileTheWriterAppendsAndEmpties)
{
    CRayPath path;
    path.Clear(vector(0, 1, 2));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int round = 0; round < 3; ++round) {
            path.Clear(vector(0, 1, 2));
            for (size_t i = 1; i < 2 * CRayPath::kBlockPoints + 5; ++i)
                path.Append(Coordinate(i, 0), Coordinate(i, 1), Coordinate(i, 2));
        }
        done = true;
    });
    Reader r;
    bool consistent = true;
    while (!done.load() || r.Points.size() / 3 < path.size()) {
        r.Take(path);
        // Whatever was taken is a prefix of one path: point i is (3i, 3i+1, 3i+2).
        for (size_t i = 0; consistent && i < r.Points.size(); i += 997)
            consistent = r.Points[i] == float(i);
    }
    writer.join();
    EXPECT_TRUE(consistent);
    EXPECT_EQ(r.Points.size(), 3 * (2 * CRayPath::kBlockPoints + 5));
}
