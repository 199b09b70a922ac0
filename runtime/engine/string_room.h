#pragma once
// Heap room of dropped strings, kept per thread for the next strings that outgrow theirs: a copy's
// name gets "(Clone)" appended past the 15 characters a string holds in place, a label's text grows
// line by line, and both are made and dropped all fight long. Only heap rooms are kept, up to a
// bound; a scene's load tops a room up for what is made before anything is dropped. Off where the
// object blocks are (sanitizer builds see every string's memory).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rt::detail {

class StringRoom {
 public:
  static constexpr std::size_t kKept = 1024;

  // Keeps `s`'s room if it is a heap room (and the room is not full); `s` is left empty.
  void Give(std::string& s);
  // Before `s` grows to `size` characters past its room: a kept room of at least that size (among
  // the last few kept) with `s` copied in; the room `s` had, if a heap room, is kept in its place.
  void Fit(std::string& s, std::size_t size);
  // At least `count` rooms kept, topped up with rooms of `length` characters.
  void Keep(std::size_t count, std::size_t length);
  std::size_t kept() const { return rooms_.size(); }

 private:
  std::vector<std::string> rooms_;
};

// `s` = `v` / `s` += `v`, in a kept room of `room` (may be null) when `s` outgrows its own. `v` may
// be a part of `s`.
void AssignKept(StringRoom* room, std::string& s, std::string_view v);
void AppendKept(StringRoom* room, std::string& s, std::string_view v);

// The calling thread's rooms for game object names and for UI texts; null when recycling is off.
// Never destroyed: objects still alive at exit are freed after the thread's own objects are.
StringRoom* ThreadNameRoom();
StringRoom* ThreadTextRoom();

}  // namespace rt::detail
