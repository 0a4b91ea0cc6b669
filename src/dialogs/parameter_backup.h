// The camera parameters a dialog edits, copied when it opens so that Cancel
// can put them back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "settings/camera_parameters.h"

namespace tavrin::dialogs {

using ParameterField = settings::CameraParameters::Word settings::CameraParameters::*;

template <size_t N>
class ParameterBackup {
  public:
    ParameterBackup(const settings::CameraParameters& p,
                    const std::array<ParameterField, N>& fields)
        : fields_(fields) {
        for (size_t i = 0; i < N; ++i) {
            values_[i] = p.*fields_[i];
        }
    }

    // The value a field had when the backup was taken; field must be one of
    // the backup's.
    int32_t valueOf(ParameterField field) const {
        for (size_t i = 0; i < N; ++i) {
            if (fields_[i] == field) {
                return values_[i];
            }
        }
        return 0;
    }

    // Writes every field back, in the order of the fields.
    void restore(settings::CameraParameters& p) const {
        for (size_t i = 0; i < N; ++i) {
            p.*fields_[i] = values_[i];
        }
    }

  private:
    std::array<ParameterField, N> fields_;
    std::array<int32_t, N> values_{};
};

}  // namespace tavrin::dialogs
