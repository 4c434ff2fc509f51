/*
 * Turns the parsed answer of the categories endpoint into a tree for display. Entries are first
 * filtered to addon categories. They are then split into top-level parents and children grouped
 * under their parent's id as a string key, and the filtered list is returned alongside both.
 * Missing or malformed members fall back to an empty list, an id of 0 or an empty name rather than
 * throwing.
 */
#include "sources/curseforge/curseforge_client.h"

namespace brimvale::curseforge {

namespace {

// Nothing when the key is absent or is not an unsigned integer, so a negative or text id compares
// unequal to every number.
std::optional<std::uint64_t> unsigned_member(const nlohmann::ordered_json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::uint64_t>();
}

// An addon category: of class 1 (addons), and not the class entry (id 1) itself.
bool is_addon_category(const nlohmann::ordered_json& entry) {
  if (!entry.is_object()) return false;
  return unsigned_member(entry, "classId") == 1u && unsigned_member(entry, "id") != 1u;
}

}  // namespace

nlohmann::ordered_json category_tree(const nlohmann::ordered_json& answer) {
  nlohmann::ordered_json kept = nlohmann::ordered_json::array();
  if (answer.is_object()) {
    if (auto data = answer.find("data"); data != answer.end() && data->is_array()) {
      for (const auto& entry : *data)
        if (is_addon_category(entry)) kept.push_back(entry);
    }
  }

  nlohmann::ordered_json parents = nlohmann::ordered_json::array();
  nlohmann::ordered_json children = nlohmann::ordered_json::object();
  for (const auto& entry : kept) {
    const std::uint64_t id = unsigned_member(entry, "id").value_or(0);
    const auto name_it = entry.find("name");
    const std::string name = name_it != entry.end() && name_it->is_string() ? name_it->get<std::string>() : "";
    const auto parent = unsigned_member(entry, "parentCategoryId");
    // No parent, or parent 1 (the class entry), makes a top-level category. Example: {id 5,
    // parentCategoryId 1} is a parent, and {id 9, parentCategoryId 5} lands under
    // childCategories["5"] while 5 gets hasChildren true.
    if (!parent || *parent == 1) {
      bool has_children = false;
      for (const auto& other : kept) has_children = has_children || unsigned_member(other, "parentCategoryId") == id;
      parents.push_back({{"value", id}, {"label", name}, {"hasChildren", has_children}});
    } else {
      children[std::to_string(*parent)].push_back({{"value", id}, {"label", name}, {"parentId", *parent}});
    }
  }
  return {{"parentCategories", std::move(parents)},
          {"childCategories", std::move(children)},
          {"allCategories", std::move(kept)}};
}

}  // namespace brimvale::curseforge
