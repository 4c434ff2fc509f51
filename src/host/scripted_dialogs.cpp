#include "host/scripted_dialogs.h"
#include "fs/file_io.h"
#include "util/json_strict.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace brimvale {

namespace {

ScriptedDialogs::Answers read_answers(const nlohmann::json& doc, const char* kind, const std::filesystem::path& file) {
  ScriptedDialogs::Answers answers;
  const auto it = doc.find(kind);
  if (it == doc.end()) return answers;
  if (!it->is_array())
    throw std::runtime_error("dialog answers in " + file.string() + " must be {\"" + kind + "\": [path or null, ...]}");
  for (const auto& entry : *it) {
    if (entry.is_string()) {
      answers.emplace_back(entry.get<std::string>());
    } else if (entry.is_null()) {
      answers.emplace_back(std::nullopt);
    } else {
      throw std::runtime_error("dialog answers in " + file.string() + " must be paths or null");
    }
  }
  return answers;
}

}  // namespace

std::shared_ptr<ScriptedDialogs> ScriptedDialogs::load(const std::filesystem::path& file) {
  nlohmann::json doc;
  try {
    doc = util::parse_json(file_io::read_file(file));
  } catch (const std::exception& e) {
    throw std::runtime_error("dialog answers in " + file.string() + " could not be read: " + e.what());
  }
  if (!doc.is_object())
    throw std::runtime_error("dialog answers in " + file.string() + " must be {\"open\": [path or null, ...]}");
  return std::make_shared<ScriptedDialogs>(read_answers(doc, "open", file), read_answers(doc, "save", file));
}

std::optional<std::string> ScriptedDialogs::next(Answers& answers) {
  std::lock_guard lock(mutex_);
  if (answers.empty()) return std::nullopt;
  auto answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

std::optional<std::string> ScriptedDialogs::pick_open(const OpenDialogRequest&) { return next(open_answers_); }

std::optional<std::string> ScriptedDialogs::pick_save(const SaveDialogRequest&) { return next(save_answers_); }

}  // namespace brimvale
