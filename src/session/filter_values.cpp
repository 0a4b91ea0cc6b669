/*
 * Maps filter ids to camera parameters through a constant table indexed by id minus one. Each
 * entry gives its kind (range-checked, flag, three packed bytes, or a call into CameraControls for
 * global gain and exposure), its range and the CameraParameters field that holds it.
 * setFilterValue and getFilterValue both look the entry up first, refusing ids outside 1..27 and
 * the four without a parameter, and then act by kind.
 */
#include "session/filter_values.h"

#include <array>

#include "platform/core/thread.h"
#include "settings/parameter_ranges.h"

namespace tavrin::session {

namespace {

using settings::CameraParameters;
using settings::ParameterRange;

// Says how the two functions treat an entry; entryFor filters out Refused entries before either
// switch sees them.
enum class Kind {
    Stored,      // value in range kept in field
    PackedRgb,   // three bytes spread over the three Bayer gains
    Flag,        // any value, kept as 0 or 1
    GlobalGain,  // CameraControls::setGlobalGain
    Exposure,    // CameraControls::setExposure
    Refused,     // no parameter behind the id
};

struct Entry {
    Kind kind;
    ParameterRange range;
    // The CameraParameters member that holds the value; nullptr only for PackedRgb and Refused
    // entries.
    CameraParameters::Word CameraParameters::*field;
};

using P = CameraParameters;
using namespace settings;
// Range placeholder for the kinds whose branches never test a range; only Stored entries reach the
// range check.
constexpr ParameterRange kAny{0, 0};

// Indexed by id - 1.
constexpr std::array<Entry, kLastFilterId> kTable{{
    {Kind::Stored, kBrightnessRange, &P::brightness},
    {Kind::Stored, kContrastRange, &P::contrast},
    {Kind::Stored, kHueRange, &P::hue},
    {Kind::Stored, kSaturationRange, &P::saturation},
    {Kind::Stored, kSharpnessRange, &P::sharpness},
    {Kind::PackedRgb, kAny, nullptr},
    {Kind::Stored, kColourGainRange, &P::bayerGainRed},
    {Kind::Stored, kColourGainRange, &P::bayerGainGreen},
    {Kind::Stored, kColourGainRange, &P::bayerGainBlue},
    {Kind::Flag, kAny, &P::bayerGainAuto},
    {Kind::Stored, kGammaRange, &P::gamma},
    {Kind::Stored, kBayerModeRange, &P::bayerMode},
    {Kind::GlobalGain, kGlobalGainRange, &P::globalGain},
    {Kind::Refused, kAny, nullptr},
    {Kind::Refused, kAny, nullptr},
    {Kind::Refused, kAny, nullptr},
    {Kind::Refused, kAny, nullptr},
    {Kind::Exposure, kExposureRange, &P::exposure},
    {Kind::Stored, kGrayModeRange, &P::grayMode},
    {Kind::Stored, kGrayGainRange, &P::grayGainR},
    {Kind::Stored, kGrayGainRange, &P::grayGainG1},
    {Kind::Stored, kGrayGainRange, &P::grayGainG2},
    {Kind::Stored, kGrayGainRange, &P::grayGainB},
    {Kind::Stored, kGrayOffsetRange, &P::grayOffsetR},
    {Kind::Stored, kGrayOffsetRange, &P::grayOffsetG1},
    {Kind::Stored, kGrayOffsetRange, &P::grayOffsetG2},
    {Kind::Stored, kGrayOffsetRange, &P::grayOffsetB},
}};

const Entry* entryFor(int32_t id) {
    // For example, id 0 or 28 gives nullptr, as does any of 14..17, whose entries are Refused; id
    // 1 reads kTable[0].
    if (id < kFirstFilterId || id > kLastFilterId) {
        return nullptr;
    }
    const Entry& entry = kTable[static_cast<size_t>(id - kFirstFilterId)];
    return entry.kind == Kind::Refused ? nullptr : &entry;
}

void storePackedRgb(CameraParameters& parameters, int32_t value) {
    // Working on the unsigned bits keeps a negative value well defined: -1 sets each gain to 255.
    // Bits above 23 are dropped.
    const uint32_t bits = static_cast<uint32_t>(value);
    parameters.bayerGainRed = static_cast<int32_t>(bits & 0xFF);
    parameters.bayerGainGreen = static_cast<int32_t>((bits >> 8) & 0xFF);
    parameters.bayerGainBlue = static_cast<int32_t>((bits >> 16) & 0xFF);
}

int32_t packedRgb(const CameraParameters& parameters) {
    const auto lowByte = [](int32_t word) { return static_cast<uint32_t>(word) & 0xFF; };
    // The reverse of storePackedRgb: red 10, green 20 and blue 30 pack to 30 << 16 | 20 << 8 | 10
    // = 1971210. Gains above 255 lose their high bits here.
    return static_cast<int32_t>(lowByte(parameters.bayerGainBlue) << 16 |
                                lowByte(parameters.bayerGainGreen) << 8 |
                                lowByte(parameters.bayerGainRed));
}

}  // namespace

bool setFilterValue(CameraControls& controls, int32_t id, int32_t value) {
    const Entry* entry = entryFor(id);
    if (entry == nullptr) {
        return false;
    }
    CameraParameters& parameters = controls.parameters();
    switch (entry->kind) {
        // These kinds accept any value or leave the checking to CameraControls, and its result is
        // returned as it is.
        case Kind::PackedRgb:
            storePackedRgb(parameters, value);
            return true;
        case Kind::Flag:
            parameters.*(entry->field) = value != 0 ? 1 : 0;
            return true;
        case Kind::GlobalGain:
            return controls.setGlobalGain(value);
        case Kind::Exposure:
            return controls.setExposure(value);
        default:
            break;
    }
    // Only Stored entries get here; a value outside the range leaves the field unchanged.
    if (!entry->range.contains(value)) {
        return false;
    }
    parameters.*(entry->field) = value;
    return true;
}

bool getFilterValue(CameraControls& controls, int32_t id, int32_t& value) {
    const Entry* entry = entryFor(id);
    if (entry == nullptr) {
        return false;
    }
    switch (entry->kind) {
        case Kind::PackedRgb:
            value = packedRgb(controls.parameters());
            return true;
        case Kind::GlobalGain:
            // Global gain and exposure are read through CameraControls rather than from the stored
            // fields.
            value = controls.sentGlobalGain();
            return true;
        case Kind::Exposure:
            // This read blocks the caller for kExposureReadDelayMs.
            platform::sleepMs(kExposureReadDelayMs);
            value = controls.sentExposure();
            return true;
        default:
            // Stored and Flag entries read their field directly.
            value = controls.parameters().*(entry->field);
            return true;
    }
}

}  // namespace tavrin::session
