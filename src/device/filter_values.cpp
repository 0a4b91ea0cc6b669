/*
 * Maps numeric filter ids onto CameraParameters words through a constant table that gives each id
 * a kind, an inclusive range and a member pointer. setFilterValue and getFilterValue look up the
 * entry, treat ids that are out of bounds or Refused as unknown, and then act by kind. Stored
 * words are copied through the member pointer. The packed RGB id splits or joins the three Bayer
 * gains. Global gain and exposure are also sent to the device and read back from it. Only
 * setFilterValue checks ranges, and it skips the check for PackedRgb and Flag.
 */
#include "device/filter_values.h"

#include <array>

#include "platform/thread.h"

namespace tavrin::device {

namespace {

// The kind decides how set and get handle an entry. min and max matter only for Stored, GlobalGain
// and Exposure.
enum class Kind {
    Stored,      // value in [min, max] kept in field
    PackedRgb,   // three bytes spread over the three Bayer gains
    Flag,        // any value, kept as 0 or 1
    GlobalGain,  // kept in the analog group and sent to the sensor
    Exposure,    // kept and sent to the sensor
    Refused,     // no parameter behind the id
};

// field points at a Word member of CameraParameters; it is nullptr only for the PackedRgb and
// Refused entries.
struct Entry {
    Kind kind;
    int32_t min;
    int32_t max;
    CameraParameters::Word CameraParameters::*field;
};

using P = CameraParameters;

// Indexed by id - 1.
constexpr std::array<Entry, kLastFilterId> kTable{{
    {Kind::Stored, -255, 255, &P::brightness},
    {Kind::Stored, -127, 127, &P::contrast},
    {Kind::Stored, -360, 360, &P::hue},
    {Kind::Stored, -255, 255, &P::saturation},
    {Kind::Stored, 0, 30, &P::sharpness},
    {Kind::PackedRgb, 0, 0, nullptr},
    {Kind::Stored, 0, 800, &P::bayerGainRed},
    {Kind::Stored, 0, 800, &P::bayerGainGreen},
    {Kind::Stored, 0, 800, &P::bayerGainBlue},
    {Kind::Flag, 0, 0, &P::bayerGainAuto},
    {Kind::Stored, 0, 200, &P::gamma},
    {Kind::Stored, 0, 3, &P::bayerMode},
    {Kind::GlobalGain, 0, 1023, &P::globalGain},
    {Kind::Refused, 0, 0, nullptr},
    {Kind::Refused, 0, 0, nullptr},
    {Kind::Refused, 0, 0, nullptr},
    {Kind::Refused, 0, 0, nullptr},
    {Kind::Exposure, 2, 524, &P::exposure},
    {Kind::Stored, 0, 2, &P::grayMode},
    {Kind::Stored, 0, 255, &P::grayGainR},
    {Kind::Stored, 0, 255, &P::grayGainG1},
    {Kind::Stored, 0, 255, &P::grayGainG2},
    {Kind::Stored, 0, 255, &P::grayGainB},
    {Kind::Stored, -255, 255, &P::grayOffsetR},
    {Kind::Stored, -255, 255, &P::grayOffsetG1},
    {Kind::Stored, -255, 255, &P::grayOffsetG2},
    {Kind::Stored, -255, 255, &P::grayOffsetB},
}};

// Returns nullptr both for an id outside [kFirstFilterId, kLastFilterId] and for a Refused entry,
// so callers handle the two cases alike.
const Entry* entryFor(int32_t id) {
    if (id < kFirstFilterId || id > kLastFilterId) {
        return nullptr;
    }
    const Entry& entry = kTable[static_cast<size_t>(id - kFirstFilterId)];
    return entry.kind == Kind::Refused ? nullptr : &entry;
}

// Inclusive at both ends: for exposure, 2 and 524 pass while 1 and 525 fail.
bool inRange(const Entry& entry, int32_t value) {
    return value >= entry.min && value <= entry.max;
}

// The one value goes into globalGain and all four colour gains, so all five words read back equal.
void storeGlobalGain(CameraParameters& parameters, int32_t value) {
    parameters.globalGain = value;
    parameters.colorGainG1 = value;
    parameters.colorGainR = value;
    parameters.colorGainB = value;
    parameters.colorGainG2 = value;
}

// Bits 0-7 go to red, 8-15 to green and 16-23 to blue; bits 24-31 are dropped. For example,
// 0x00204080 gives red 128, green 64 and blue 32. Each gain lands in 0..255 with no range check.
void storePackedRgb(CameraParameters& parameters, int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    parameters.bayerGainRed = static_cast<int32_t>(bits & 0xFF);
    parameters.bayerGainGreen = static_cast<int32_t>((bits >> 8) & 0xFF);
    parameters.bayerGainBlue = static_cast<int32_t>((bits >> 16) & 0xFF);
}

// The inverse of storePackedRgb, keeping only each gain's low byte. A red gain of 300 (0x12C)
// therefore reads back as 0x2C, which is 44.
int32_t packedRgb(const CameraParameters& parameters) {
    const auto lowByte = [](int32_t word) { return static_cast<uint32_t>(word) & 0xFF; };
    return static_cast<int32_t>(lowByte(parameters.bayerGainBlue) << 16 |
                                lowByte(parameters.bayerGainGreen) << 8 |
                                lowByte(parameters.bayerGainRed));
}

}  // namespace

bool setFilterValue(CameraParameters& parameters, CameraDevice730QV& device, int32_t id,
                    int32_t value) {
    const Entry* entry = entryFor(id);
    if (entry == nullptr) {
        return false;
    }
    switch (entry->kind) {
        // PackedRgb and Flag accept any value, so they return before the range check below.
        case Kind::PackedRgb:
            storePackedRgb(parameters, value);
            return true;
        case Kind::Flag:
            // Any nonzero value is stored as 1; for example, -5 becomes 1.
            parameters.*(entry->field) = value != 0 ? 1 : 0;
            return true;
        default:
            break;
    }
    // A value out of range leaves both the parameters and the device untouched.
    if (!inRange(*entry, value)) {
        return false;
    }
    switch (entry->kind) {
        case Kind::GlobalGain:
            storeGlobalGain(parameters, value);
            // The parameter copy is updated before the device call, and true is returned without
            // testing anything the call returns.
            device.SetGlobalGain(value);
            return true;
        case Kind::Exposure:
            parameters.exposure = value;
            device.SetExposure(value);
            return true;
        default:
            parameters.*(entry->field) = value;
            return true;
    }
}

bool getFilterValue(CameraParameters& parameters, CameraDevice730QV& device, int32_t id,
                    int32_t& value) {
    const Entry* entry = entryFor(id);
    if (entry == nullptr) {
        return false;
    }
    switch (entry->kind) {
        case Kind::PackedRgb:
            value = packedRgb(parameters);
            return true;
        case Kind::GlobalGain:
            // Global gain is read back from the device, not from the stored parameters.
            value = device.GetGlobalGain();
            return true;
        case Kind::Exposure: {
            // Waits kExposureReadDelayMs before asking the device. The value stays 0 when
            // GetExposure writes nothing.
            platform::sleepMs(kExposureReadDelayMs);
            uint16_t exposure = 0;
            device.GetExposure(&exposure);
            value = exposure;
            return true;
        }
        default:
            // Stored and Flag ids read the stored word directly.
            value = parameters.*(entry->field);
            return true;
    }
}

}  // namespace tavrin::device
