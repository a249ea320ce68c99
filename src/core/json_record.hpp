#pragma once
// Records <-> JSON, driven by each record's field list.
//
// A record is described once, as its type name and its fields in declaration
// order (key, value kind, required or defaulted). The same description drives
// reading (object form with keys in any order, or array form with values in
// field order) and writing (an object with every key in field order). Value
// kinds are picked by the member's C++ type through `JsonValue<V>`; a kind
// with another expecting text (for example "usize") is passed explicitly.
//
// Describing a record:
//
//   template <> struct JsonRecord<Asset> {
//     static constexpr std::string_view name = "Asset";
//     static constexpr std::array fields = {
//         field<&Asset::url>("url"),
//         field<&Asset::size, UsizeKind>("size", Presence::Defaulted),
//     };
//   };
//   JsonResult<Asset> a = read_document<Asset>(bytes);
//   std::string text = write_document(a);
//
// A defaulted field that is absent keeps the value of a default-constructed
// record, so the defaults live in the struct's member initialisers. Records
// whose field list lives in a .cpp file specialise `JsonValue<T>` instead,
// declaring `read` and `write` and defining them with `read_record` and
// `write_record`.
//
// Reading rules: keys match byte for byte; keys the record does not define
// are skipped with their (well-formed) value; a repeated key fails with
// "duplicate field `k`" before its value is read; the first required field
// not seen fails with "missing field `k`"; an array that ends before a
// required field fails with "invalid length i, expected struct Name with N
// elements"; a wrong JSON type fails with "invalid type: ..., expected ...".

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/json_reader.hpp"
#include "core/json_writer.hpp"

namespace vorlane::core::json {

/// How one value kind reads and writes; specialised per C++ type.
template <typename V>
struct JsonValue;

/// A record's name and field list; specialise for records described inline.
template <typename T>
struct JsonRecord;

/// An enumeration's variant names in declaration order (value = index).
template <typename E>
struct JsonEnum;

enum class Presence : std::uint8_t { Required, Defaulted };

template <typename T>
struct Field {
  std::string_view key;
  JsonStatus (*read)(JsonReader&, T&);
  void (*write)(JsonWriter&, const T&);
  Presence presence;
};

namespace detail {
template <typename M>
struct MemberTraits;
template <typename C, typename V>
struct MemberTraits<V C::*> {
  using Owner = C;
  using Value = V;
};
}  // namespace detail

template <auto Member>
using MemberOwner = typename detail::MemberTraits<decltype(Member)>::Owner;
template <auto Member>
using MemberValue = typename detail::MemberTraits<decltype(Member)>::Value;

/// One field of a record: the member, its key, its kind and its presence.
template <auto Member, typename Kind = JsonValue<MemberValue<Member>>>
constexpr Field<MemberOwner<Member>> field(std::string_view key,
                                           Presence presence = Presence::Required) {
  using Owner = MemberOwner<Member>;
  return {key, [](JsonReader& r, Owner& o) -> JsonStatus { return Kind::read(r, o.*Member); },
          [](JsonWriter& w, const Owner& o) { Kind::write(w, o.*Member); }, presence};
}

/// Reads one record in object or array form into `out` (replaced whole; a
/// defaulted field that is absent gets the value of `T{}`).
template <typename T, std::size_t N>
JsonStatus read_record(JsonReader& r, std::string_view name, const std::array<Field<T>, N>& fields,
                       T& out) {
  static_assert(N <= 64, "a record has at most 64 fields");
  const std::string expecting = fmt::format("struct {}", name);
  auto form = r.begin_container(expecting);
  if (!form) {
    return std::unexpected(form.error());
  }
  T rec{};
  if (*form == ContainerForm::Object) {
    std::uint64_t seen = 0;
    while (true) {
      auto key = r.next_key();
      if (!key) {
        return std::unexpected(key.error());
      }
      if (!*key) {
        break;
      }
      std::size_t i = 0;
      while (i < N && fields[i].key != **key) {
        ++i;
      }
      if (i < N && (seen >> i & 1) != 0) {
        return std::unexpected(r.error_here(fmt::format("duplicate field `{}`", **key)));
      }
      if (auto st = r.object_colon(); !st) {
        return st;
      }
      if (i == N) {
        if (auto st = r.skip_value(); !st) {
          return st;
        }
        continue;
      }
      seen |= std::uint64_t{1} << i;
      if (auto st = fields[i].read(r, rec); !st) {
        return st;
      }
    }
    if (auto st = r.end_object(); !st) {
      return st;
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (fields[i].presence == Presence::Required && (seen >> i & 1) == 0) {
        return std::unexpected(r.error_here(fmt::format("missing field `{}`", fields[i].key)));
      }
    }
  } else {
    for (std::size_t i = 0; i < N; ++i) {
      auto more = r.next_element();
      if (!more) {
        return std::unexpected(more.error());
      }
      if (!*more) {
        if (fields[i].presence == Presence::Required) {
          return std::unexpected(
              r.invalid_length(i, fmt::format("struct {} with {} elements", name, N)));
        }
        continue;
      }
      if (auto st = fields[i].read(r, rec); !st) {
        return st;
      }
    }
    if (auto st = r.end_array(); !st) {
      return st;
    }
  }
  out = std::move(rec);
  return {};
}

/// Writes one record as an object with every key in field order.
template <typename T, std::size_t N>
void write_record(JsonWriter& w, const std::array<Field<T>, N>& fields, const T& v) {
  w.begin_object();
  for (const auto& f : fields) {
    w.key(f.key);
    f.write(w, v);
  }
  w.end_object();
}

// ---- value kinds --------------------------------------------------------------

/// Unsigned integers: plain decimal within the type's width, named by it.
template <typename U>
requires(std::is_unsigned_v<U> && !std::is_same_v<U, bool>) struct JsonValue<U> {
  static constexpr std::string_view kText = sizeof(U) == 1   ? "u8"
                                            : sizeof(U) == 2 ? "u16"
                                            : sizeof(U) == 4 ? "u32"
                                                             : "u64";
  static JsonStatus read(JsonReader& r, U& v) {
    std::uint64_t wide = 0;
    auto st = r.read_unsigned(wide, std::numeric_limits<U>::max(), kText);
    if (st) {
      v = static_cast<U>(wide);
    }
    return st;
  }
  static void write(JsonWriter& w, U v) { w.write_u64(v); }
};

/// An unsigned 64-bit size: reads like u64 but names itself "usize".
struct UsizeKind {
  static JsonStatus read(JsonReader& r, std::uint64_t& v) {
    return r.read_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "usize");
  }
  static void write(JsonWriter& w, std::uint64_t v) { w.write_u64(v); }
};

template <>
struct JsonValue<bool> {
  static JsonStatus read(JsonReader& r, bool& v) { return r.read_bool(v); }
  static void write(JsonWriter& w, bool v) { w.write_bool(v); }
};

template <>
struct JsonValue<float> {
  static JsonStatus read(JsonReader& r, float& v) { return r.read_f32(v); }
  static void write(JsonWriter& w, float v) { w.write_f32(v); }
};

template <>
struct JsonValue<std::string> {
  static JsonStatus read(JsonReader& r, std::string& v) { return r.read_string(v); }
  static void write(JsonWriter& w, const std::string& v) { w.write_string(v); }
};

template <typename V>
struct JsonValue<std::optional<V>> {
  static JsonStatus read(JsonReader& r, std::optional<V>& v) {
    auto was_null = r.take_null();
    if (!was_null) {
      return std::unexpected(was_null.error());
    }
    if (*was_null) {
      v.reset();
      return {};
    }
    V inner{};
    auto st = JsonValue<V>::read(r, inner);
    if (st) {
      v = std::move(inner);
    }
    return st;
  }
  static void write(JsonWriter& w, const std::optional<V>& v) {
    if (v) {
      JsonValue<V>::write(w, *v);
    } else {
      w.write_null();
    }
  }
};

template <typename V>
struct JsonValue<std::vector<V>> {
  static JsonStatus read(JsonReader& r, std::vector<V>& v) {
    if (auto st = r.begin_array("a sequence"); !st) {
      return st;
    }
    v.clear();
    while (true) {
      auto more = r.next_element();
      if (!more) {
        return std::unexpected(more.error());
      }
      if (!*more) {
        return r.end_array();
      }
      V item{};
      if (auto st = JsonValue<V>::read(r, item); !st) {
        return st;
      }
      v.push_back(std::move(item));
    }
  }
  static void write(JsonWriter& w, const std::vector<V>& v) {
    w.begin_array();
    for (const auto& item : v) {
      JsonValue<V>::write(w, item);
    }
    w.end_array();
  }
};

namespace detail {
// Fixed-length arrays and tuples of one kind: exactly N elements.
template <typename V, std::size_t N>
JsonStatus read_fixed(JsonReader& r, std::string_view expecting, V* items) {
  if (auto st = r.begin_array(expecting); !st) {
    return st;
  }
  for (std::size_t i = 0; i < N; ++i) {
    auto more = r.next_element();
    if (!more) {
      return std::unexpected(more.error());
    }
    if (!*more) {
      return std::unexpected(r.invalid_length(i, expecting));
    }
    if (auto st = JsonValue<V>::read(r, items[i]); !st) {
      return st;
    }
  }
  return r.end_array();
}
}  // namespace detail

/// Exactly three elements ("an array of length 3"), e.g. an RGB colour.
template <typename V>
struct JsonValue<std::array<V, 3>> {
  static JsonStatus read(JsonReader& r, std::array<V, 3>& v) {
    std::array<V, 3> tmp{};
    auto st = detail::read_fixed<V, 3>(r, "an array of length 3", tmp.data());
    if (st) {
      v = tmp;
    }
    return st;
  }
  static void write(JsonWriter& w, const std::array<V, 3>& v) {
    w.begin_array();
    for (const auto& item : v) {
      JsonValue<V>::write(w, item);
    }
    w.end_array();
  }
};

/// A pair of one kind ("a tuple of size 2").
template <typename V>
struct JsonValue<std::pair<V, V>> {
  static JsonStatus read(JsonReader& r, std::pair<V, V>& v) {
    V items[2]{};
    auto st = detail::read_fixed<V, 2>(r, "a tuple of size 2", items);
    if (st) {
      v = {items[0], items[1]};
    }
    return st;
  }
  static void write(JsonWriter& w, const std::pair<V, V>& v) {
    w.begin_array();
    JsonValue<V>::write(w, v.first);
    JsonValue<V>::write(w, v.second);
    w.end_array();
  }
};

/// An object of text keys to values ("a map"); a repeated key keeps its
/// later value.
template <typename V>
struct JsonValue<std::map<std::string, V>> {
  static JsonStatus read(JsonReader& r, std::map<std::string, V>& v) {
    if (auto st = r.begin_object("a map"); !st) {
      return st;
    }
    v.clear();
    while (true) {
      auto key = r.next_key();
      if (!key) {
        return std::unexpected(key.error());
      }
      if (!*key) {
        return r.end_object();
      }
      if (auto st = r.object_colon(); !st) {
        return st;
      }
      V item{};
      if (auto st = JsonValue<V>::read(r, item); !st) {
        return st;
      }
      v.insert_or_assign(std::move(**key), std::move(item));
    }
  }
  static void write(JsonWriter& w, const std::map<std::string, V>& v) {
    w.begin_object();
    for (const auto& [k, item] : v) {
      w.key(k);
      JsonValue<V>::write(w, item);
    }
    w.end_object();
  }
};

template <typename T>
concept DescribedRecord = requires {
  JsonRecord<T>::name;
  JsonRecord<T>::fields;
};

template <DescribedRecord T>
struct JsonValue<T> {
  static JsonStatus read(JsonReader& r, T& v) {
    return read_record(r, JsonRecord<T>::name, JsonRecord<T>::fields, v);
  }
  static void write(JsonWriter& w, const T& v) { write_record(w, JsonRecord<T>::fields, v); }
};

template <typename E>
concept DescribedEnum = std::is_enum_v<E> && requires {
  JsonEnum<E>::names;
  JsonEnum<E>::expecting;
};

/// An enumeration word: the variant's name as a string (value = index).
template <DescribedEnum E>
struct JsonValue<E> {
  static JsonStatus read(JsonReader& r, E& v) {
    constexpr auto& names = JsonEnum<E>::names;
    auto index = r.read_variant(names.data(), names.size(), JsonEnum<E>::expecting);
    if (!index) {
      return std::unexpected(index.error());
    }
    v = static_cast<E>(*index);
    return {};
  }
  static void write(JsonWriter& w, E v) {
    constexpr auto& names = JsonEnum<E>::names;
    const auto i = static_cast<std::size_t>(v);
    w.write_string(i < names.size() ? names[i] : names[0]);
  }
};

// ---- documents -----------------------------------------------------------------

/// Reads a whole byte string as one value of type T; only white space may
/// follow it.
template <typename T>
JsonResult<T> read_document(std::string_view bytes) {
  JsonReader r(bytes);
  T out{};
  if (auto st = JsonValue<T>::read(r, out); !st) {
    return std::unexpected(st.error());
  }
  if (auto st = r.finish(); !st) {
    return std::unexpected(st.error());
  }
  return out;
}

/// Writes one value of type T as compact JSON.
template <typename T>
std::string write_document(const T& v) {
  JsonWriter w;
  JsonValue<T>::write(w, v);
  return w.take();
}

}  // namespace vorlane::core::json
