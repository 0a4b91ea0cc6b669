// The emulator's command line: every flag reaches the camera's options, and
// a wrong command line is refused with its reason.
#include "sim/emulator/emulator_options.h"

#include <gtest/gtest.h>

namespace tavrin::sim {
namespace {

TEST(EmulatorOptions, FlagsSetTheCamera) {
    std::string error;
    const auto options =
        parseEmulatorOptions({"--scene", "still", "--fail-every", "7", "--silent-after", "30",
                              "--unplug-after", "40", "/mnt/camera"},
                             error);
    // The streamed error text is the parser's reason, shown only when parsing fails.
    ASSERT_TRUE(options.has_value()) << error;
    // A word that does not start with dashes is taken as the mount point; the flags before it each
    // take one value.
    EXPECT_EQ(options->mountPoint, "/mnt/camera");
    EXPECT_EQ(options->camera.scene, Scene::Kind::Still);
    // Choosing a still scene leaves pacing at Sensor, so the scene and the pacing are set apart.
    EXPECT_EQ(options->camera.pacing, SimulatedCamera::Pacing::Sensor);
    EXPECT_EQ(options->camera.faults.failEveryNthTransfer, 7u);
    EXPECT_EQ(options->camera.faults.silentAfterFrames, 30u);
    EXPECT_EQ(options->camera.faults.unplugAfterFrames, 40u);
}

// With only a mount point the scene is Moving and every fault count is 0, which means the fault
// never happens.
TEST(EmulatorOptions, DefaultsAndPictures) {
    std::string error;
    auto options = parseEmulatorOptions({"/mnt/camera"}, error);
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->camera.scene, Scene::Kind::Moving);
    EXPECT_EQ(options->camera.faults.failEveryNthTransfer, 0u);
    // A --scene value that is a path makes the scene Picture and is kept unchanged in picturePath;
    // the optional is assigned anew, so nothing from the first parse carries over.
    options = parseEmulatorOptions({"--scene", "/pictures/a.png", "/mnt/camera"}, error);
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->camera.scene, Scene::Kind::Picture);
    EXPECT_EQ(options->camera.picturePath, "/pictures/a.png");
}

// Each case must fail and leave exactly this text in error, so changing a message's wording breaks
// the test. The cases cover a missing or second mount point, a zero count, words and trailing
// letters in counts, an empty scene, a flag at the end with no value, and an unknown flag.
TEST(EmulatorOptions, WrongCommandLinesAreRefused) {
    struct Case {
        std::vector<std::string> arguments;
        const char* reason;
    };
    const Case cases[] = {
        {{}, "no mount point"},
        {{"/a", "/b"}, "more than one mount point: /b"},
        {{"--fail-every", "0", "/a"}, "bad value for --fail-every: 0"},
        {{"--silent-after", "ten", "/a"}, "bad value for --silent-after: ten"},
        {{"--unplug-after", "5x", "/a"}, "bad value for --unplug-after: 5x"},
        {{"--scene", "", "/a"}, "bad value for --scene: "},
        {{"/a", "--scene"}, "--scene needs a value"},
        {{"--colour", "red", "/a"}, "unknown option --colour"},
    };
    for (const Case& c : cases) {
        // A fresh string per case, so a message left by an earlier case cannot pass for this one.
        std::string error;
        EXPECT_FALSE(parseEmulatorOptions(c.arguments, error).has_value()) << c.reason;
        EXPECT_EQ(error, c.reason);
    }
}

}  // namespace
}  // namespace tavrin::sim
