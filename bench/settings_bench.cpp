// The main settings file read and written key by key: every key of Config.ini through the
// settings conversions (form, range, rule), beside raw QSettings doing the same reads and writes
// with the plain QVariant conversions. Each iteration opens the file, reads every key, writes
// every key back and syncs. The goal is within 1.5 times the raw run.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/io/settings_file.h"
#include "bench/bench_results.h"
#include "ui/settings/setting_values.h"

namespace {

// Made at the first call and deleted with everything in it at exit, when the static is destroyed.
QTemporaryDir& Scratch() {
    static QTemporaryDir dir;
    return dir;
}

std::wstring FilePath(const char* name) {
    return (Scratch().path() + "/" + name).toStdWString();
}

// A value of each key's form, as a written file holds it.
QVariant SampleValue(const SettingKey& key) {
    switch (key.form) {
        case SettingForm::Bool:
            return true;
        case SettingForm::Double:
            return (key.lo + key.hi) / 2;
        case SettingForm::UInt:
            return 0xFF00FF00u;
        case SettingForm::Byte:
            // Held as a uchar, not an int; the mask in RawValue gives 200 back unchanged.
            return QVariant::fromValue<uchar>(200);
        case SettingForm::Text:
            return key.rule == SettingRule::MoveUnit ? QVariant(QString("25"))
                                                     : QVariant(QString("text value"));
        case SettingForm::Bytes:
            return QByteArray(64, '\x5a');
        default:
            // The sum is cut to an int before the halving, so a range of 1 to 100 gives 101 / 2 =
            // 50.
            return int(key.lo + key.hi) / 2;
    }
}

// Called before each timer starts, so that the timed reads find a stored value for each key from
// the first iteration on.
void WriteSampleFile(const std::wstring& path) {
    const auto settings = neet::NewIniSettings(path);
    for (const SettingKey& key : mainSettingKeys()) settings->setValue(key.name, SampleValue(key));
}

// The peer's conversion goes by the key's form alone and ignores its range and rule, so an
// out-of-range number passes through. Only a Byte is cut, by the mask: 300 would become 44.
QVariant RawValue(const SettingKey& key, const QVariant& stored) {
    switch (key.form) {
        case SettingForm::Bool:
            return stored.toBool();
        case SettingForm::Double:
            return stored.toDouble();
        case SettingForm::UInt:
            return stored.toUInt();
        case SettingForm::Byte:
            return stored.toInt() & 0xFF;
        case SettingForm::Text:
            return stored.toString();
        case SettingForm::Bytes:
            return stored.toByteArray();
        default:
            return stored.toInt();
    }
}

// Both benchmarks share this body and differ only in convert, so the gap between them is the cost
// of the conversions.
template <typename Convert>
void ReadAndWrite(const std::wstring& path, Convert convert) {
    const auto settings = neet::NewIniSettings(path);
    std::vector<QVariant> values;
    values.reserve(mainSettingKeys().size());
    for (const SettingKey& key : mainSettingKeys())
        values.push_back(convert(key, settings->value(QLatin1String(key.name))));
    // The values carry no key names, so this loop must walk the keys in the same order as the
    // reading loop above.
    int i = 0;
    for (const SettingKey& key : mainSettingKeys()) settings->setValue(key.name, values[i++]);
    // Without this, QSettings would leave the write to the event loop or its destructor; here it
    // is forced inside the timed pass.
    settings->sync();
}

void BM_SettingsConverted(benchmark::State& state) {
    const std::wstring path = FilePath("Converted.ini");
    WriteSampleFile(path);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        ReadAndWrite(path, [](const SettingKey& key, const QVariant& stored) {
            return settingValue(key, stored, QVariant());
        });
    }
    BenchRecord(state, timer, "converted");
}
// Wall-clock time, because waiting for the disk does not show up as CPU time.
BENCHMARK(BM_SettingsConverted)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SettingsRawQSettings(benchmark::State& state) {
    const std::wstring path = FilePath("Raw.ini");
    WriteSampleFile(path);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) ReadAndWrite(path, RawValue);
    BenchRecord(state, timer, "raw");
}
BENCHMARK(BM_SettingsRawQSettings)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& r = BenchResults();
    // Either result is missing if a benchmark filter left its run out. A converted time of 3 ms
    // against 2 ms raw gives 1.50, the most the goal allows.
    if (r.count("converted") && r.count("raw") && r.at("raw") > 0) {
        std::printf(
            "\n%zu keys read and written: converted %.3f ms, raw QSettings %.3f ms, "
            "ratio %.2f (goal 1.5 at most)\n",
            mainSettingKeys().size(), r.at("converted"), r.at("raw"),
            r.at("converted") / r.at("raw"));
    }
    return 0;
}
