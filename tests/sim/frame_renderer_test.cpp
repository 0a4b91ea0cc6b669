// The frame renderer that a streaming camera uses against the scene's full
// render of every sample, which defines the frames: the same bytes for every
// scene, at the sequence numbers where the disc meets each edge and the stamp
// carries into a new byte, and at sensor words that keep, scale, saturate or
// black out the picture, changed between frames as a host changes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/frame_renderer.h"
#include "sim/scene.h"

namespace tavrin::sim {
namespace {

struct SensorWords {
    uint16_t globalGain;
    uint16_t exposure;
};

// Power-on, an identity reached another way (150 x 348 lines), brighter,
// saturating, darker, the longest gain, the shortest exposure, black.
constexpr SensorWords kSensorWords[] = {
    {100, 3}, {150, 177}, {130, 3}, {200, 3}, {60, 3}, {1023, 3}, {100, 524}, {0, 3},
};

std::vector<uint64_t> sequences() {
    std::vector<uint64_t> list;
    for (uint64_t sequence = 0; sequence < 40; ++sequence) {
        list.push_back(sequence);
    }
    // The disc against the bottom (445), right (607) and left (1214) edges;
    // the stamp's bytes carrying over; sequence numbers past 32 bits.
    for (uint64_t sequence : {445ull, 607ull, 890ull, 1214ull, 255ull, 256ull, 65535ull, 65536ull,
                              (1ull << 32) - 1, 1ull << 32, 1'000'000'000'003ull}) {
        list.push_back(sequence);
    }
    return list;
}

RgbPicture gradientPicture() {
    RgbPicture picture;
    picture.width = 97;
    picture.height = 61;
    picture.rgb.resize(size_t(picture.width) * picture.height * 3);
    for (size_t i = 0; i < picture.rgb.size(); ++i) {
        picture.rgb[i] = static_cast<uint8_t>(i * 37 / 11);
    }
    return picture;
}

// The first byte where two frames differ, or -1.
long firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return long(i);
        }
    }
    return -1;
}

TEST(FrameRenderer, DrawsTheBytesOfTheFullRender) {
    struct Case {
        const char* name;
        Scene scene;
    };
    const Case cases[] = {
        {"moving", Scene::moving()},
        {"still", Scene::still()},
        {"picture", Scene::picture(gradientPicture())},
    };
    std::vector<uint8_t> expected(kFrameReadLength);
    std::vector<uint8_t> drawn(kFrameReadLength);
    for (const Case& c : cases) {
        FrameRenderer renderer(c.scene);
        for (const SensorWords& words : kSensorWords) {
            for (uint64_t sequence : sequences()) {
                c.scene.render(sequence, words.globalGain, words.exposure, expected.data());
                // A stale buffer shows any byte the renderer leaves unwritten.
                std::fill(drawn.begin(), drawn.end(), uint8_t(0xA5));
                renderer.render(sequence, words.globalGain, words.exposure, drawn.data());
                const long at = firstDifference(drawn, expected);
                ASSERT_EQ(at, -1) << c.name << ", gain " << words.globalGain << ", exposure "
                                  << words.exposure << ", frame " << sequence << ": line "
                                  << at / long(kLinePitch) << " byte " << at % long(kLinePitch)
                                  << " is " << int(drawn[at]) << ", not " << int(expected[at]);
            }
        }
    }
}

}  // namespace
}  // namespace tavrin::sim
