#pragma once
// Reads a JSON text straight into a record, member by member, without building a JSON tree or
// boxing nested records: the fast reader of large outside documents (map documents hold tens of
// thousands of pieces). It follows the record JSON rules of record_json.h for the members it
// meets: keys are the serialised member names, unknown keys are skipped, members absent from the
// text keep their values; `null` for a record held by pointer empties it, for a list empties it,
// for a record held by value keeps its defaults.
//
// Stricter than the tree reader: the whole text must be one JSON value with nothing after it;
// numbers are plain JSON numbers (no "NaN" texts) and, with `finiteOnly`, must stay finite in the
// member's own type (1e39 is refused for a float); nesting is limited.
#include <string>
#include <string_view>

#include "runtime/engine/type_registry.h"

namespace rt {

struct RecordReadOptions {
  // Numbers that overflow the member's floating type are refused.
  bool finiteOnly = true;
  // Objects and arrays nested deeper than this are refused.
  int maxDepth = 64;
};

// Fills `obj` (a `type`) from the text. On failure returns false with `error` naming the member
// path and the reason; `obj` is then partly filled.
bool ReadRecordInPlace(std::string_view text, const TypeInfo* type, void* obj, std::string& error,
                       const RecordReadOptions& options = {});

template <class T>
bool ReadRecordInPlace(std::string_view text, T& rec, std::string& error, const RecordReadOptions& options = {}) {
  return ReadRecordInPlace(text, TypeOf<T>(), &rec, error, options);
}

}  // namespace rt
