/*
 * Maps each stored settings field to its atomic camera parameter through tables of member-pointer
 * pairs. One generic load copies a group into the parameters, and one generic save builds a group
 * from them. A pair added to a table is therefore loaded and saved alike. Each exported function
 * only picks the table for its group.
 */
#include "session/settings_binding.h"

#include <cstddef>

namespace tavrin::session {

namespace {

using Word = settings::CameraParameters::Word;
using P = settings::CameraParameters;

// One pair per setting: the plain int32_t field in the stored group and the atomic word it feeds.
template <typename Group>
struct Binding {
    int32_t Group::*stored;
    Word P::*parameter;
};

constexpr Binding<settings::FilterGroup> kFilter[] = {
    {&settings::FilterGroup::brightness, &P::brightness},
    {&settings::FilterGroup::contrast, &P::contrast},
    {&settings::FilterGroup::hue, &P::hue},
    {&settings::FilterGroup::saturation, &P::saturation},
    {&settings::FilterGroup::sharpness, &P::sharpness},
    {&settings::FilterGroup::gainRed, &P::bayerGainRed},
    {&settings::FilterGroup::gainGreen, &P::bayerGainGreen},
    {&settings::FilterGroup::gainBlue, &P::bayerGainBlue},
    {&settings::FilterGroup::gamma, &P::gamma},
    {&settings::FilterGroup::bayerMode, &P::bayerMode}};

constexpr Binding<settings::GrayGroup> kGray[] = {
    {&settings::GrayGroup::mode, &P::grayMode},
    {&settings::GrayGroup::gainR, &P::grayGainR},
    {&settings::GrayGroup::gainG1, &P::grayGainG1},
    {&settings::GrayGroup::gainG2, &P::grayGainG2},
    {&settings::GrayGroup::gainB, &P::grayGainB},
    {&settings::GrayGroup::offsetR, &P::grayOffsetR},
    {&settings::GrayGroup::offsetG1, &P::grayOffsetG1},
    {&settings::GrayGroup::offsetG2, &P::grayOffsetG2},
    {&settings::GrayGroup::offsetB, &P::grayOffsetB}};

// The order of pairs only sets the order of the stores; each field reaches the word named beside
// it.
constexpr Binding<settings::AnalogGroup> kAnalog[] = {
    {&settings::AnalogGroup::globalGain, &P::globalGain},
    {&settings::AnalogGroup::colorGainG1, &P::colorGainG1},
    {&settings::AnalogGroup::colorGainR, &P::colorGainR},
    {&settings::AnalogGroup::colorGainB, &P::colorGainB},
    {&settings::AnalogGroup::colorGainG2, &P::colorGainG2},
    {&settings::AnalogGroup::exposure, &P::exposure},
    {&settings::AnalogGroup::mirrorV, &P::mirrorV},
    {&settings::AnalogGroup::mirrorH, &P::mirrorH},
    {&settings::AnalogGroup::autoIris, &P::autoIris}};

template <typename Group, size_t N>
void load(const Binding<Group> (&table)[N], const Group& group, P& parameters) {
    // Each word is stored on its own, so the capture thread may see some fields of a group already
    // updated and others not yet.
    for (const auto& b : table) {
        (parameters.*b.parameter).store(group.*b.stored);
    }
}

template <typename Group, size_t N>
Group save(const Binding<Group> (&table)[N], const P& parameters) {
    // Starts from the group's default construction; a field with no pair in the table keeps that
    // default value.
    Group group;
    for (const auto& b : table) {
        group.*b.stored = (parameters.*b.parameter).load();
    }
    return group;
}

}  // namespace

void toParameters(const settings::FilterGroup& group, P& parameters) {
    load(kFilter, group, parameters);
}
void toParameters(const settings::GrayGroup& group, P& parameters) {
    load(kGray, group, parameters);
}
void toParameters(const settings::AnalogGroup& group, P& parameters) {
    load(kAnalog, group, parameters);
}
settings::FilterGroup filterGroupOf(const P& parameters) {
    return save(kFilter, parameters);
}
settings::GrayGroup grayGroupOf(const P& parameters) {
    return save(kGray, parameters);
}
settings::AnalogGroup analogGroupOf(const P& parameters) {
    return save(kAnalog, parameters);
}

}  // namespace tavrin::session
