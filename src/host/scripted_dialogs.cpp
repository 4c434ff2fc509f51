/*
 * Loads scripted dialog answers from a JSON file and hands them out in order: load() reads the
 * "open" list into a queue, and pick_open() pops its front under the mutex.
 */
#include "host/scripted_dialogs.h"
#include "fs/file_io.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace brimvale {

std::shared_ptr<ScriptedDialogs> ScriptedDialogs::load(const std::filesystem::path& file) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(file_io::read_file(file));
  } catch (const std::exception& e) {
    throw std::runtime_error("dialog answers in " + file.string() + " could not be read: " + e.what());
  }
  std::deque<std::optional<std::string>> answers;
  const auto it = doc.is_object() ? doc.find("open") : doc.end();
  // A missing "open" key is accepted and gives no answers; a document that is not an object, or an
  // "open" that is not an array, is rejected.
  if (!doc.is_object() || (it != doc.end() && !it->is_array()))
    throw std::runtime_error("dialog answers in " + file.string() + " must be {\"open\": [path or null, ...]}");
  if (it != doc.end()) {
    for (const auto& entry : *it) {
      if (entry.is_string()) {
        // Strings are kept exactly as given, and a null stands for a cancelled dialog.
        answers.emplace_back(entry.get<std::string>());
      } else if (entry.is_null()) {
        answers.emplace_back(std::nullopt);
      } else {
        throw std::runtime_error("dialog answers in " + file.string() + " must be paths or null");
      }
    }
  }
  return std::make_shared<ScriptedDialogs>(std::move(answers));
}

std::optional<std::string> ScriptedDialogs::pick_open(const OpenDialogRequest&) {
  std::lock_guard lock(mutex_);
  // An empty queue answers as a cancelled dialog.
  if (open_answers_.empty()) return std::nullopt;
  auto answer = std::move(open_answers_.front());
  open_answers_.pop_front();
  return answer;
}

}  // namespace brimvale
