// Judging video and animation files with the outside tools users play them with: ffprobe's
// stream facts, ffmpeg's strict decode and its frames back as BGRA bytes, PSNR against ours.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace video_probe {

inline bool HaveProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A Python that has Pillow (a pyenv shim may shadow the system's); empty without one.
inline std::string PythonWithPil() {
    for (const char* python : {"python3", "/usr/bin/python3"})
        if (RunCommand(std::string(python) + " -c 'import PIL' >/dev/null 2>&1") == 0)
            return python;
    return std::string();
}

inline std::string Capture(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

inline std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

// key=value lines of ffprobe's first video stream and of the container.
inline std::map<std::string, std::string> Probe(const std::string& path) {
    std::map<std::string, std::string> facts;
    const std::string text = Capture(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,pix_fmt,width,height,r_frame_rate,avg_frame_rate,nb_read_frames,"
        "time_base:format=bit_rate,duration -of default=nw=1 " +
        Quote(path) + " 2>/dev/null");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return facts;
}

// ffmpeg decodes strictly, stopping at the first error.
inline bool DecodesCleanly(const std::string& path) {
    return RunCommand("ffmpeg -nostdin -v error -xerror -i " + Quote(path) +
                      " -f null - >/dev/null 2>&1") == 0;
}

// Every frame of the file as 0xAARRGGBB pixels of width x height.
inline std::vector<std::vector<uint32_t>> DecodeFrames(const std::string& path, int width,
                                                       int height) {
    std::vector<std::vector<uint32_t>> frames;
    const std::string raw = Capture("ffmpeg -nostdin -v error -i " + Quote(path) +
                                    " -f rawvideo -pix_fmt bgra - 2>/dev/null");
    const size_t frameBytes = size_t(width) * size_t(height) * 4;
    if (frameBytes == 0) return frames;
    for (size_t at = 0; at + frameBytes <= raw.size(); at += frameBytes) {
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        for (size_t i = 0; i < pixels.size(); ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(raw.data() + at + i * 4);
            pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        frames.push_back(std::move(pixels));
    }
    return frames;
}

// PSNR in dB over the colour channels; 99 for equal pictures.
inline double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const double d = double((a[i] >> shift) & 0xFF) - double((b[i] >> shift) & 0xFF);
            sum += d * d;
        }
    const double mse = sum / (double(a.size()) * 3.0);
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace video_probe
