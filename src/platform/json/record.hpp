#pragma once

// Declarative descriptions of the JSON shape of plain records, shared by the strict readers
// (text and parsed value) and the record writer.
//
// A record declares its fields once, next to its definition, by a function found through
// argument-dependent lookup:
//
//   struct Account { std::string label; std::string token; std::optional<std::uint32_t> n; };
//   constexpr auto json_record(const Account*) {
//     return json::record("Account", json::field<&Account::label>("label"),
//                         json::field<&Account::token>("token"), json::field<&Account::n>("n"));
//   }
//
// A `std::optional` member is an optional key (absent or null gives none); any other member is
// required unless declared with `json::defaulted_field`, whose absent key keeps the member's
// default value. The order of the fields is the record's order in the positional (array) form
// and in the writer's output.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace boost::json {
class value;
}

namespace kestrel::json {

enum class Presence : std::uint8_t { required, optional, defaulted };

enum class Kind : std::uint8_t { string, boolean, u8, i32, u32, u64, raw, optional, list, record };

struct RecordType;

// How one C++ type is read and written. Containers reach their contents through the function
// pointers, so the readers and the writer stay non-template code.
struct Type {
  Kind kind;
  std::string_view expecting;            // "a string", "u8", "a sequence"; empty for records
  const Type* inner = nullptr;           // optional, list: the contained type
  const RecordType* record = nullptr;    // record: its fields
  void* (*emplace)(void*) = nullptr;     // optional: engage, list: append; returns the new value
  void (*reset)(void*) = nullptr;        // optional: disengage; list: clear
  const void* (*get)(const void*, std::size_t) = nullptr;  // optional: value or null; list: element
  std::size_t (*size)(const void*) = nullptr;               // list: length
  // raw: stores a value read, and gives the value to write. Through these a record's header
  // names a raw member's type without including the JSON library.
  void (*assign)(void*, const boost::json::value&) = nullptr;
  boost::json::value (*value_of)(const void*) = nullptr;
};

struct Field {
  std::string_view key;
  Presence presence;
  const Type* type;
  void* (*at)(void* record);  // the member inside a record object
};

struct RecordType {
  std::string_view name;  // "User": errors expect "struct User"
  std::span<const Field> fields;
};

template <std::size_t N>
struct RecordFields {
  std::string_view name;
  std::array<Field, N> fields;
};

template <class T>
struct TypeOf;  // defined below for every readable type

namespace detail {

template <class C, class M>
C class_of(M C::*);
template <class C, class M>
M member_of(M C::*);

template <auto Member>
void* member_at(void* record) {
  using C = decltype(class_of(Member));
  return &(static_cast<C*>(record)->*Member);
}

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
void* emplace_optional(void* p) {
  return &static_cast<std::optional<T>*>(p)->emplace();
}
template <class T>
void reset_optional(void* p) {
  static_cast<std::optional<T>*>(p)->reset();
}
template <class T>
const void* get_optional(const void* p, std::size_t) {
  const auto& o = *static_cast<const std::optional<T>*>(p);
  return o ? &*o : nullptr;
}
template <class T>
void* emplace_back(void* p) {
  return &static_cast<std::vector<T>*>(p)->emplace_back();
}
template <class T>
void clear_list(void* p) {
  static_cast<std::vector<T>*>(p)->clear();
}
template <class T>
const void* list_element(const void* p, std::size_t i) {
  return &(*static_cast<const std::vector<T>*>(p))[i];
}
template <class T>
std::size_t list_size(const void* p) {
  return static_cast<const std::vector<T>*>(p)->size();
}

}  // namespace detail

// A field whose presence follows from its type: optional for std::optional, else required.
template <auto Member>
constexpr Field field(std::string_view key) {
  using M = decltype(detail::member_of(Member));
  constexpr Presence presence =
      detail::is_optional<M>::value ? Presence::optional : Presence::required;
  return Field{key, presence, &TypeOf<M>::value, &detail::member_at<Member>};
}

// A field whose absent key keeps the member's default; a null value is still a type error.
template <auto Member>
constexpr Field defaulted_field(std::string_view key) {
  using M = decltype(detail::member_of(Member));
  static_assert(!detail::is_optional<M>::value, "an optional member is an optional key already");
  return Field{key, Presence::defaulted, &TypeOf<M>::value, &detail::member_at<Member>};
}

template <class... F>
constexpr RecordFields<sizeof...(F)> record(std::string_view name, F... fields) {
  static_assert(sizeof...(F) <= 64, "the readers track seen fields in one 64-bit mask");
  return {name, {fields...}};
}

template <class T>
concept Record = requires { json_record(static_cast<const T*>(nullptr)); };

template <>
struct TypeOf<std::string> {
  static constexpr Type value{Kind::string, "a string"};
};
template <>
struct TypeOf<bool> {
  static constexpr Type value{Kind::boolean, "a boolean"};
};
template <>
struct TypeOf<std::uint8_t> {
  static constexpr Type value{Kind::u8, "u8"};
};
template <>
struct TypeOf<std::int32_t> {
  static constexpr Type value{Kind::i32, "i32"};
};
template <>
struct TypeOf<std::uint32_t> {
  static constexpr Type value{Kind::u32, "u32"};
};
template <>
struct TypeOf<std::uint64_t> {
  static constexpr Type value{Kind::u64, "u64"};
};
namespace detail {
void assign_json_value(void* dest, const boost::json::value& v);
boost::json::value json_value_of(const void* v);
}  // namespace detail

// Kept as whatever JSON came. Another type is read this way by its own assign and value_of.
template <>
struct TypeOf<boost::json::value> {
  static constexpr Type value{Kind::raw,    "any value", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              &detail::assign_json_value, &detail::json_value_of};
};

template <class T>
struct TypeOf<std::optional<T>> {
  static constexpr Type value{Kind::optional,
                              TypeOf<T>::value.expecting,
                              &TypeOf<T>::value,
                              nullptr,
                              &detail::emplace_optional<T>,
                              &detail::reset_optional<T>,
                              &detail::get_optional<T>};
};

template <class T>
struct TypeOf<std::vector<T>> {
  static constexpr Type value{Kind::list,
                              "a sequence",
                              &TypeOf<T>::value,
                              nullptr,
                              &detail::emplace_back<T>,
                              &detail::clear_list<T>,
                              &detail::list_element<T>,
                              &detail::list_size<T>};
};

template <Record T>
struct TypeOf<T> {
  static constexpr auto fields = json_record(static_cast<const T*>(nullptr));
  static constexpr RecordType record{fields.name, fields.fields};
  static constexpr Type value{Kind::record, {}, nullptr, &record};
};

template <class T>
constexpr const Type& type_of() {
  return TypeOf<T>::value;
}

}  // namespace kestrel::json
