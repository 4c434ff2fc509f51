#pragma once
#include <filesystem>

// Files and folders that work still running in this process writes to: the scratch folder
// of an import, an export being written, an archive being downloaded or extracted. Cache
// clean-up leaves them alone. Marks are counted, so one path may be marked twice.
namespace brimvale {

class InFlightMark {
public:
  explicit InFlightMark(std::filesystem::path path);
  ~InFlightMark();
  InFlightMark(const InFlightMark&) = delete;
  InFlightMark& operator=(const InFlightMark&) = delete;

private:
  std::filesystem::path path_;
};

// True when `path` is marked, or lies inside or contains a marked path.
bool is_in_flight(const std::filesystem::path& path);

}  // namespace brimvale
