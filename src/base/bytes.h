// Little-endian fields of byte buffers: the engine's one set of readers and
// writers for the data files it reads and writes (packs, compiled scripts,
// save data, pictures, sounds). A reader reads exactly its width at `p` and
// no more: the caller has checked that those bytes are there. No alignment
// is assumed; memcpy lets the compiler use one plain load or store.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bytes_detail {
template <class T>
inline T FromLe(T v) {
  if constexpr (std::endian::native == std::endian::little) {
    return v;
  } else if constexpr (sizeof(T) == 2) {
    return T(__builtin_bswap16(v));
  } else if constexpr (sizeof(T) == 4) {
    return T(__builtin_bswap32(v));
  } else {
    return T(__builtin_bswap64(v));
  }
}
template <class T>
inline T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return FromLe(v);
}
template <class T>
inline void Store(uint8_t* p, T v) {
  v = FromLe(v);  // the same swap both ways
  std::memcpy(p, &v, sizeof v);
}
}  // namespace bytes_detail

inline uint16_t Bytes_GetU16(const uint8_t* p) { return bytes_detail::Load<uint16_t>(p); }
inline uint32_t Bytes_GetU32(const uint8_t* p) { return bytes_detail::Load<uint32_t>(p); }
inline uint64_t Bytes_GetU64(const uint8_t* p) { return bytes_detail::Load<uint64_t>(p); }

inline void Bytes_PutU16(uint8_t* p, uint16_t v) { bytes_detail::Store(p, v); }
inline void Bytes_PutU32(uint8_t* p, uint32_t v) { bytes_detail::Store(p, v); }
inline void Bytes_PutU64(uint8_t* p, uint64_t v) { bytes_detail::Store(p, v); }

// Appends the field to a growing byte container (std::string,
// std::vector<uint8_t>): what the writers of files build their output with.
template <class Bytes>
inline void Bytes_AppendU16(Bytes& out, uint16_t v) {
  uint8_t b[2];
  Bytes_PutU16(b, v);
  out.insert(out.end(), b, b + 2);
}
template <class Bytes>
inline void Bytes_AppendU32(Bytes& out, uint32_t v) {
  uint8_t b[4];
  Bytes_PutU32(b, v);
  out.insert(out.end(), b, b + 4);
}
template <class Bytes>
inline void Bytes_AppendU64(Bytes& out, uint64_t v) {
  uint8_t b[8];
  Bytes_PutU64(b, v);
  out.insert(out.end(), b, b + 8);
}
