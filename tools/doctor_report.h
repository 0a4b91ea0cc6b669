// The findings of `tavrin doctor`: one line per check, what was found and,
// for what is not fine, the fix; printed for a person or as one JSON object.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tavrin::cli {

enum class Verdict {
    Fine,     // nothing to do
    Note,     // worth knowing, nothing to do
    Warning,  // something works less well than it could
    Problem,  // stops a camera from working
};

struct Finding {
    std::string area;   // "library", "disks", "settings", "display", "stream"
    std::string check;  // what was looked at: "/dev/sdb", "settings file"
    Verdict verdict = Verdict::Fine;
    std::string detail;  // what was found
    std::string fix;     // what to do; empty when there is nothing to do
};

class DoctorReport {
  public:
    void add(Finding finding) { findings_.push_back(std::move(finding)); }
    const std::vector<Finding>& findings() const { return findings_; }

    // True when no finding is a problem.
    bool ready() const;
    void printText(std::FILE* out) const;
    void printJson(std::FILE* out) const;

  private:
    std::vector<Finding> findings_;
};

const char* verdictName(Verdict verdict);

// text as a JSON string, quotes included.
std::string jsonString(const std::string& text);

}  // namespace tavrin::cli
