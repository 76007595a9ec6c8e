// Resizing throughput in megapixels of destination per second, single thread: every level of this library
// against the libraries a user would otherwise pick (libyuv ARGBScale, pixman, OpenCV cv::resize). The peers
// are linked into this program only. A table of all results is printed at the end.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <pixman.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/Dispatch.h"
#include "common/Kernels.h"
#include "common/Resize.h"
#include "vt/imageresize/ImageResize.h"

namespace {

using namespace VT::ImageResize;

struct Case {
    std::string name;
    Size src;
    Size dst;
    bool large;  // a case the speed goal applies to
};

std::vector<Case> cases()
{
    std::vector<Case> list = {
        {"1920x1080->3840x2160", {1920, 1080}, {3840, 2160}, true},
        {"3840x2160->1280x720", {3840, 2160}, {1280, 720}, true},
        // Shapes that weigh on the per-row cost and on the scalar edge bands of large enlargements.
        {"2x2000->1x4000000", {2, 2000}, {1, 4000000}, false},
        {"400x300->4000x3000", {400, 300}, {4000, 3000}, true},
        {"2x2->4000x3000", {2, 2}, {4000, 3000}, false},
    };
    for (Size ui : {Size{22, 264}, Size{300, 200}}) {
        for (float scale : {1.25f, 1.5f, 2.0f}) {
            // The picture scaler's rounding of scaled sizes.
            const Size dst{static_cast<std::int32_t>(std::lroundf(static_cast<float>(ui.width) * scale)),
                           static_cast<std::int32_t>(std::lroundf(static_cast<float>(ui.height) * scale))};
            list.push_back({std::to_string(ui.width) + "x" + std::to_string(ui.height) + "x" +
                                std::to_string(scale).substr(0, 4),
                            ui, dst, false});
        }
    }
    return list;
}

struct AlignedBytes {
    struct Free {
        void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t{64}); }
    };
    explicit AlignedBytes(std::size_t n)
        : bytes(static_cast<std::uint8_t*>(::operator new[](n, std::align_val_t{64}))),
          size(n)
    {
    }
    std::unique_ptr<std::uint8_t[], Free> bytes;
    std::size_t size;
    std::uint8_t* data() const { return bytes.get(); }
};

struct Pictures {
    explicit Pictures(const Case& c)
        : src(4 * static_cast<std::size_t>(c.src.width) * c.src.height),
          dst(4 * static_cast<std::size_t>(c.dst.width) * c.dst.height)
    {
        std::mt19937 random(42);
        for (std::size_t k = 0; k < src.size; ++k)
            src.data()[k] = static_cast<std::uint8_t>(random());
        std::fill(dst.data(), dst.data() + dst.size, std::uint8_t{0});
    }
    AlignedBytes src;
    AlignedBytes dst;
};

void setRate(benchmark::State& state, const Case& c)
{
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(c.dst.width) * c.dst.height / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// This library, as its picture scaler uses it: size queries, initialiser and resize on every call; the
// caller's memory is allocated once.
void ours(benchmark::State& state, const Case& c, bool nearest,
          const VT::ImageResize::DETAIL::KernelSet* kernels)
{
    Pictures p(c);
    std::int32_t specSize = 0;
    std::int32_t initSize = 0;
    getSpecSize(c.src, c.dst, nearest ? Interpolation::nearest : Interpolation::linear, 0, &specSize,
                &initSize);
    AlignedBytes spec(static_cast<std::size_t>(specSize));
    if (nearest)
        initNearest(c.src, c.dst, spec.data());
    else
        initLinear(c.src, c.dst, spec.data());
    std::int32_t bufferSize = 0;
    getBufferSize(spec.data(), c.dst, 4, &bufferSize);
    AlignedBytes buffer(static_cast<std::size_t>(bufferSize));
    for (auto _ : state) {
        getSpecSize(c.src, c.dst, nearest ? Interpolation::nearest : Interpolation::linear, 0, &specSize,
                    &initSize);
        Status status;
        if (nearest) {
            initNearest(c.src, c.dst, spec.data());
            getBufferSize(spec.data(), c.dst, 4, &bufferSize);
            status = VT::ImageResize::DETAIL::resizeNearestWith(*kernels, p.src.data(), 4 * c.src.width,
                                                                p.dst.data(), 4 * c.dst.width, {0, 0}, c.dst,
                                                                spec.data(), buffer.data());
        } else {
            initLinear(c.src, c.dst, spec.data());
            getBufferSize(spec.data(), c.dst, 4, &bufferSize);
            status = VT::ImageResize::DETAIL::resizeLinearWith(*kernels, p.src.data(), 4 * c.src.width,
                                                               p.dst.data(), 4 * c.dst.width, {0, 0}, c.dst,
                                                               borderReplicate, spec.data(), buffer.data());
        }
        if (status != Status::ok)
            state.SkipWithError("resize refused");
        benchmark::DoNotOptimize(p.dst.data());
        benchmark::ClobberMemory();
    }
    setRate(state, c);
}

void yuv(benchmark::State& state, const Case& c, bool nearest)
{
    Pictures p(c);
    for (auto _ : state) {
        libyuv::ARGBScale(p.src.data(), 4 * c.src.width, c.src.width, c.src.height, p.dst.data(),
                          4 * c.dst.width, c.dst.width, c.dst.height,
                          nearest ? libyuv::kFilterNone : libyuv::kFilterBilinear);
        benchmark::DoNotOptimize(p.dst.data());
        benchmark::ClobberMemory();
    }
    setRate(state, c);
}

void pixmanResize(benchmark::State& state, const Case& c, bool nearest)
{
    Pictures p(c);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, c.src.width, c.src.height,
                                 reinterpret_cast<std::uint32_t*>(p.src.data()), 4 * c.src.width);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, c.dst.width, c.dst.height,
                                 reinterpret_cast<std::uint32_t*>(p.dst.data()), 4 * c.dst.width);
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform,
                                pixman_double_to_fixed(static_cast<double>(c.src.width) / c.dst.width),
                                pixman_double_to_fixed(static_cast<double>(c.src.height) / c.dst.height));
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, nearest ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, c.dst.width,
                                 c.dst.height);
        benchmark::DoNotOptimize(p.dst.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    setRate(state, c);
}

void opencv(benchmark::State& state, const Case& c, bool nearest)
{
    Pictures p(c);
    const cv::Mat src(c.src.height, c.src.width, CV_8UC4, p.src.data());
    cv::Mat dst(c.dst.height, c.dst.width, CV_8UC4, p.dst.data());
    for (auto _ : state) {
        cv::resize(src, dst, dst.size(), 0, 0, nearest ? cv::INTER_NEAREST : cv::INTER_LINEAR);
        benchmark::DoNotOptimize(p.dst.data());
        benchmark::ClobberMemory();
    }
    setRate(state, c);
}

// Collects every run's rate for the closing table, laid out in the order the benchmarks were registered.
class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter(std::vector<std::string> rows, std::vector<std::string> columns)
        : rows_(std::move(rows)),
          columns_(std::move(columns))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("MP/s");
            if (rate == run.counters.end() || run.error_occurred)
                continue;
            // With repetitions, the table shows their median.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const std::string name = run.run_name.str();
            const auto slash = name.rfind('/');
            results_[name.substr(0, slash)][name.substr(slash + 1)] = rate->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nMegapixels of destination per second (single thread; median of repetitions)\n%-34s",
                    "case");
        for (const std::string& column : columns_)
            std::printf(" %9s", column.c_str());
        std::printf("\n");
        for (const std::string& row : rows_) {
            std::printf("%-34s", row.c_str());
            for (const std::string& column : columns_) {
                const auto it = results_[row].find(column);
                if (it == results_[row].end())
                    std::printf(" %9s", "-");
                else
                    std::printf(" %9.1f", it->second);
            }
            std::printf("\n");
        }
    }

private:
    std::vector<std::string> rows_;
    std::vector<std::string> columns_;
    std::map<std::string, std::map<std::string, double>> results_;
};

bool levelRunnable(int level)
{
    using namespace VT::ImageResize::DETAIL;
    const VT::ImageResize::CpuFeatures mask = featureMask(hardwareProbe());
    return (mask & levelRequirements(level)) == levelRequirements(level);
}

}  // namespace

int main(int argc, char** argv)
{
    cv::setNumThreads(1);
    std::vector<std::string> rows;
    std::vector<std::string> columns = {"scalar"};
    for (int level = 0; level < VT::ImageResize::DETAIL::levelCount; ++level)
        if (levelRunnable(level))
            columns.push_back("level" + std::to_string(level));
    for (const char* peer : {"libyuv", "pixman", "opencv"})
        columns.emplace_back(peer);
    for (const Case& c : cases()) {
        for (bool nearest : {true, false}) {
            rows.push_back(c.name + (nearest ? "/nearest" : "/bilinear"));
            const std::string prefix = rows.back() + "/";
            benchmark::RegisterBenchmark((prefix + "scalar").c_str(), ours, c, nearest,
                                         &VT::ImageResize::DETAIL::scalarKernels);
            for (int level = 0; level < VT::ImageResize::DETAIL::levelCount; ++level) {
                if (!levelRunnable(level))
                    continue;
                benchmark::RegisterBenchmark((prefix + "level" + std::to_string(level)).c_str(), ours, c,
                                             nearest, &VT::ImageResize::DETAIL::kernelsForLevel(level));
            }
            benchmark::RegisterBenchmark((prefix + "libyuv").c_str(), yuv, c, nearest);
            benchmark::RegisterBenchmark((prefix + "pixman").c_str(), pixmanResize, c, nearest);
            benchmark::RegisterBenchmark((prefix + "opencv").c_str(), opencv, c, nearest);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TableReporter reporter(rows, columns);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
