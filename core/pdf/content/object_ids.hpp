// The content streams a run's text came from, each once, in the order met.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace scrivex_core::pdf {

// A run as shown has one stream and a cell merged from runs may have more.
// The first is kept inline (its label, "12 0 R", fits a short string), so
// making or copying a run allocates nothing for it: pages have tens of
// thousands of runs, copied by several layout stages.
class ObjectIds {
 public:
  ObjectIds() = default;
  ObjectIds(std::initializer_list<std::string> ids) {
    for (const std::string& id : ids) add(id);
  }

  // Appends `id` unless it is there already.
  void add(std::string_view id) {
    if (!has_first_) {
      first_ = id;
      has_first_ = true;
    } else if (first_ != id && std::find(rest_.begin(), rest_.end(), id) == rest_.end()) {
      rest_.emplace_back(id);
    }
  }

  void add_all(const ObjectIds& other) {
    if (!other.has_first_) return;
    add(other.first_);
    for (const std::string& id : other.rest_) add(id);
  }

  bool empty() const { return !has_first_; }

  std::vector<std::string> to_vector() const {
    std::vector<std::string> ids;
    if (!has_first_) return ids;
    ids.reserve(1 + rest_.size());
    ids.push_back(first_);
    ids.insert(ids.end(), rest_.begin(), rest_.end());
    return ids;
  }

  bool operator==(const std::vector<std::string>& ids) const { return to_vector() == ids; }

 private:
  std::string first_;
  bool has_first_ = false;
  std::vector<std::string> rest_;
};

}  // namespace scrivex_core::pdf
