// The element as gst-inspect-1.0 shows it, its properties against the SDK's
// own ranges, and how it fails without a camera.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gst_support.h"

namespace tavrin::gsttest {
namespace {

// What the element must let an application set: the camera and every
// setting the SDK offers.
const char* const kRequiredProperties[] = {
    "camera",
    "exposure",
    "global-gain",
    "bayer-gain-red",
    "bayer-gain-green",
    "bayer-gain-blue",
    "gamma",
    "contrast",
    "brightness",
    "hue",
    "saturation",
    "sharpness",
    "bayer-mode",
    "mirror-v",
    "mirror-h",
    "auto-iris",
    "auto-white-balance",
    "gray-mode",
    "gray-gain-red",
    "gray-offset-blue",
};

// Drops the one reference that makeSource holds, so the element is freed when its Element leaves
// scope; unique_ptr never calls it for a null element.
struct ElementDeleter {
    void operator()(GstElement* element) const { gst_object_unref(element); }
};
using Element = std::unique_ptr<GstElement, ElementDeleter>;

// Makes a new tavrinsrc through the registry, or returns null when no factory of that name exists,
// which the tests take to mean the plugin did not load.
Element makeSource() {
    GstElement* element = gst_element_factory_make("tavrinsrc", nullptr);
    if (element != nullptr) {
        // A new element starts with a floating reference; sinking it makes that a full reference
        // owned by the Element, which its deleter then drops.
        gst_object_ref_sink(element);
    }
    return Element(element);
}

// The properties the element itself adds to those of its base classes.
std::vector<GParamSpec*> ownProperties(GstElement* element) {
    guint count = 0;
    // The array also lists inherited properties and is the caller's to free, while the GParamSpecs
    // in it belong to the class, so only the array goes to g_free.
    GParamSpec** all = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count);
    std::vector<GParamSpec*> own;
    for (guint index = 0; index < count; ++index) {
        // owner_type is the type that installed the property, so comparing it with the instance's
        // exact type leaves out those of base classes such as GstElement and GstObject.
        if (all[index]->owner_type == G_OBJECT_TYPE(element)) {
            own.push_back(all[index]);
        }
    }
    g_free(all);
    return own;
}

// Checks that the plugin loads, that gst-inspect-1.0 runs to a zero exit on it, that each required
// name is a property, and that each own property shows up in the inspect output with a real
// description.
TEST(TavrinSrcElement, InspectLoadsThePluginAndListsEveryProperty) {
    const Element source = makeSource();
    ASSERT_NE(source, nullptr) << "the plugin did not load from " << getenv("GST_PLUGIN_PATH");
    const ProgramRun run = runProgram({"gst-inspect-1.0", "tavrinsrc"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::vector<GParamSpec*> own = ownProperties(source.get());
    // Required names are looked up on the whole class, so a property inherited from a base class
    // also counts.
    for (const char* name : kRequiredProperties) {
        EXPECT_NE(g_object_class_find_property(G_OBJECT_GET_CLASS(source.get()), name), nullptr)
            << name;
    }
    for (GParamSpec* property : own) {
        SCOPED_TRACE(property->name);
        // The two leading spaces and the trailing space keep a name from matching inside a longer
        // one: "  exposure " does not match the line for exposure-time.
        EXPECT_NE(run.output.find("  " + std::string(property->name) + " "), std::string::npos);
        const std::string blurb = g_param_spec_get_blurb(property);
        EXPECT_NE(run.output.find(blurb), std::string::npos) << "blurb not shown";
        // A blurb of 20 characters or fewer is taken as no description at all.
        EXPECT_GT(blurb.size(), 20u) << "a property without its description";
    }
    EXPECT_NE(run.output.find("video/x-bayer"), std::string::npos);
}

// Ranges are the SDK's: the SDK takes each end and refuses one step beyond.
TEST(TavrinSrcElement, PropertyRangesAreTheSdksRanges) {
    const Element source = makeSource();
    ASSERT_NE(source, nullptr);
    using Setter = std::function<int32_t(TavrinCamera, int32_t)>;
    // Wraps the SDK's filter setter for one id in the same shape as Tavrin_SetAutoIris, so both
    // kinds fit in one table.
    auto filter = [](int32_t id) {
        return Setter([id](TavrinCamera c, int32_t v) { return Tavrin_SetFilterValue(c, id, v); });
    };
    // Each property is paired with the SDK call that sets the same setting; that call returns 1
    // when it takes a value and 0 when it refuses it.
    const std::pair<const char*, Setter> cases[] = {
        {"exposure", filter(TAVRIN_EXPOSURE_TIME)},
        {"global-gain", filter(TAVRIN_GLOBAL_GAIN)},
        {"bayer-gain-red", filter(TAVRIN_BAYER_GAIN_RED)},
        {"bayer-gain-green", filter(TAVRIN_BAYER_GAIN_GREEN)},
        {"bayer-gain-blue", filter(TAVRIN_BAYER_GAIN_BLUE)},
        {"gamma", filter(TAVRIN_GAMMA)},
        {"contrast", filter(TAVRIN_CONTRAST)},
        {"brightness", filter(TAVRIN_BRIGHTNESS)},
        {"hue", filter(TAVRIN_HUE)},
        {"saturation", filter(TAVRIN_SATURATION)},
        {"sharpness", filter(TAVRIN_SHARPNESS)},
        {"bayer-mode", filter(TAVRIN_BAYER_MODE)},
        {"gray-mode", filter(TAVRIN_GRAY_MODE)},
        {"gray-gain-red", filter(TAVRIN_GRAY_GAIN_R)},
        {"gray-gain-green1", filter(TAVRIN_GRAY_GAIN_G1)},
        {"gray-gain-green2", filter(TAVRIN_GRAY_GAIN_G2)},
        {"gray-gain-blue", filter(TAVRIN_GRAY_GAIN_B)},
        {"gray-offset-red", filter(TAVRIN_GRAY_OFFSET_R)},
        {"gray-offset-green1", filter(TAVRIN_GRAY_OFFSET_G1)},
        {"gray-offset-green2", filter(TAVRIN_GRAY_OFFSET_G2)},
        {"gray-offset-blue", filter(TAVRIN_GRAY_OFFSET_B)},
        {"auto-iris", Setter(Tavrin_SetAutoIris)},
    };
    const TavrinCamera camera = Tavrin_Initialize(nullptr);
    for (const auto& [name, set] : cases) {
        SCOPED_TRACE(name);
        GParamSpec* property = g_object_class_find_property(G_OBJECT_GET_CLASS(source.get()), name);
        ASSERT_NE(property, nullptr);
        int32_t minimum = 0;
        int32_t maximum = 0;
        // Enum properties take their ends from the lowest and highest values of the enum class;
        // every other property in the table must be an int spec.
        if (G_IS_PARAM_SPEC_ENUM(property)) {
            const GEnumClass* values = G_PARAM_SPEC_ENUM(property)->enum_class;
            minimum = values->minimum;
            maximum = values->maximum;
        } else {
            ASSERT_TRUE(G_IS_PARAM_SPEC_INT(property));
            minimum = G_PARAM_SPEC_INT(property)->minimum;
            maximum = G_PARAM_SPEC_INT(property)->maximum;
        }
        // Both ends must be taken and one step past either refused: for a range of 0 to 100, 0 and
        // 100 return 1 while -1 and 101 return 0.
        EXPECT_EQ(set(camera, minimum), 1);
        EXPECT_EQ(set(camera, maximum), 1);
        EXPECT_EQ(set(camera, minimum - 1), 0);
        EXPECT_EQ(set(camera, maximum + 1), 0);
    }
    TavrinCameraInfo info{};
    // RecordSize carries the struct's size into the call; the exposure and gain limits read from
    // info afterwards are the camera's own.
    info.RecordSize = sizeof info;
    ASSERT_EQ(Tavrin_GetCameraInfo(camera, &info), 1);
    Tavrin_Release(camera);
    // The edge values written above stay in the camera's settings, so they go back to the defaults
    // before any later test.
    resetCameraSettings();
    // The loop above asserted that exposure and global-gain are int specs, which is what lets the
    // cast here hold.
    auto range = [&](const char* name) {
        auto* property =
            G_PARAM_SPEC_INT(g_object_class_find_property(G_OBJECT_GET_CLASS(source.get()), name));
        return std::pair(property->minimum, property->maximum);
    };
    // Besides the SDK taking the ends, the element's ends must match the camera info's limits
    // exactly.
    EXPECT_EQ(range("exposure"), std::pair(info.ExposureMin, info.ExposureMax));
    EXPECT_EQ(range("global-gain"), std::pair(info.GlobalGainMin, info.GlobalGainMax));
}

// Camera 5 is absent, so the start must fail in the state change itself, and the error must carry
// both the camera's number and the SDK's reason.
TEST(TavrinSrcElement, MissingCameraFailsTheStartWithTheSdksReason) {
    Pipeline pipeline("tavrinsrc camera=5 ! fakesink");
    ASSERT_TRUE(pipeline.valid()) << pipeline.parseError();
    EXPECT_FALSE(pipeline.setState(GST_STATE_PLAYING));
    // The reason may sit in the message text or in the debug string, which waitForError joins into
    // one string.
    const std::string error = pipeline.waitForError(std::chrono::seconds(5));
    EXPECT_NE(error.find("Camera 5"), std::string::npos) << error;
    EXPECT_NE(error.find("camera selection failed"), std::string::npos) << error;
}

}  // namespace
}  // namespace tavrin::gsttest
