/*
 * Turns the collected findings into output: verdict names, JSON string escaping, the readiness
 * test and two printers. Both printers walk the findings in the order they were added. printText
 * starts a new heading whenever the area changes, so a later finding of an earlier area gets a
 * second heading. printJson writes one object holding a ready flag and a findings array.
 */
#include "doctor_report.h"

#include <algorithm>

namespace tavrin::cli {

const char* verdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Fine:
            return "fine";
        case Verdict::Note:
            return "note";
        case Verdict::Warning:
            return "warning";
        case Verdict::Problem:
            return "problem";
    }
    // Reached only for a value outside the four enumerators; such a verdict is named as a problem.
    return "problem";
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

bool DoctorReport::ready() const {
    return std::none_of(findings_.begin(), findings_.end(),
                        [](const Finding& f) { return f.verdict == Verdict::Problem; });
}

void DoctorReport::printText(std::FILE* out) const {
    // Indexed by the verdict's underlying value, so the marks follow the enumerator order Fine,
    // Note, Warning, Problem.
    static constexpr const char* kMarks[] = {"ok", "--", "!!", "XX"};
    std::string area;
    for (const Finding& f : findings_) {
        if (f.area != area) {
            area = f.area;
            // A blank line goes before every heading except the first.
            std::fprintf(out, "%s%s\n", &f == &findings_.front() ? "" : "\n", area.c_str());
        }
        std::fprintf(out, "  [%s] %s: %s\n", kMarks[static_cast<int>(f.verdict)], f.check.c_str(),
                     f.detail.c_str());
        if (!f.fix.empty()) {
            std::fprintf(out, "       fix: %s\n", f.fix.c_str());
        }
    }
    std::fprintf(out, "\n%s\n",
                 ready() ? "Ready: nothing here stops a camera from working."
                         : "Not ready: fix the problems marked XX above.");
}

void DoctorReport::printJson(std::FILE* out) const {
    std::fprintf(out, "{\"ready\": %s, \"findings\": [", ready() ? "true" : "false");
    for (size_t i = 0; i < findings_.size(); ++i) {
        const Finding& f = findings_[i];
        std::fprintf(out, "%s\n  {\"area\": %s, \"check\": %s, \"verdict\": \"%s\", \"detail\": %s",
                     i == 0 ? "" : ",", jsonString(f.area).c_str(), jsonString(f.check).c_str(),
                     verdictName(f.verdict), jsonString(f.detail).c_str());
        // An empty fix is written as JSON null rather than as an empty string.
        std::fprintf(out, ", \"fix\": %s}", f.fix.empty() ? "null" : jsonString(f.fix).c_str());
    }
    std::fprintf(out, "\n]}\n");
}

}  // namespace tavrin::cli
