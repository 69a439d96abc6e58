// Pillow's view of an animated GIF or PNG for the window tests: its frame count, loop count and
// delays, and each frame's pixels.
#pragma once

#include <QFile>
#include <QString>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/documents/documents_support.h"
#include "tests/formats/mp4/video_probe.h"

namespace anime_test {

// "n loop d0 d1 ..." (delays in ms, loop -1 when absent), frames as 0xAARRGGBB; empty text when
// Pillow is missing or fails. work is a path prefix for the scratch files.
inline std::string PillowFrames(const QString& path, const QString& work,
                                std::vector<std::vector<uint32_t>>* frames) {
    static const char* const kScript =
        "import sys\n"
        "from PIL import Image\n"
        "path, out = sys.argv[1], sys.argv[2]\n"
        "im = Image.open(path)\n"
        "n = getattr(im, 'n_frames', 1)\n"
        "d = []\n"
        "for i in range(n):\n"
        "    im.seek(i)\n"
        "    d.append(int(round(im.info.get('duration', 0))))\n"
        "    open(out + '.%d.rgba' % i, 'wb').write(im.convert('RGBA').tobytes())\n"
        "open(out + '.txt', 'w').write(' '.join(map(str, [n, im.info.get('loop', -1)] + d)))\n";
    const std::string python = video_probe::PythonWithPil();
    const QString script = work + ".py";
    QFile file(script);
    if (python.empty() || !file.open(QIODevice::WriteOnly)) return {};
    file.write(kScript);
    file.close();
    if (video_probe::RunCommand(python + " " + video_probe::Quote(script.toStdString()) + " " +
                                video_probe::Quote(path.toStdString()) + " " +
                                video_probe::Quote(work.toStdString())) != 0)
        return {};
    const std::string text = documents_test::ReadBytes(work + ".txt");
    std::istringstream words(text);
    int n = 0;
    words >> n;
    for (int i = 0; i < n; ++i) {
        const std::string rgba =
            documents_test::ReadBytes(work + "." + QString::number(i) + ".rgba");
        std::vector<uint32_t> pixels;
        for (size_t at = 0; at + 4 <= rgba.size(); at += 4) {
            const auto* p = reinterpret_cast<const uint8_t*>(rgba.data() + at);
            pixels.push_back(uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 |
                             p[2]);
        }
        frames->push_back(pixels);
    }
    return text;
}

}  // namespace anime_test
