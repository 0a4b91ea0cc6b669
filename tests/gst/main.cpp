// The plugin's tests run against the simulated camera's still scene, with
// the plugin of this build, and with GStreamer's registry and the SDK's
// settings in files of their own: the CTest entry names them, and a run by
// hand gets files in the temporary folder.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void setDefault(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("tavrin-gst-tests-" + std::to_string(getpid()));
    setDefault("GST_PLUGIN_PATH", TAVRIN_PLUGIN_DIR);
    setDefault("GST_REGISTRY", (scratch / "gst-registry.bin").string());
    setDefault("TAVRIN_REGISTRY", (scratch / "user.reg").string());
    setenv("TAVRIN_SIM_CAMERAS", "2", 1);
    setenv("TAVRIN_DRIVES", "", 1);
    setenv("TAVRIN_SIM_SCENE", "still", 1);
    unsetenv("TAVRIN_SIM_UNPLUG_AFTER");
    // Every run starts from a camera without stored settings.
    std::filesystem::remove(getenv("TAVRIN_REGISTRY"));

    ::testing::InitGoogleTest(&argc, argv);
    gst_init(&argc, &argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return result;
}
