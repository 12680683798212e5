/*
 * Provides three macros that emit explicit instantiations of a record's save and load templates
 * for cereal's JSON output and input archives. A source file that defines those templates uses
 * them to make the templates linkable from other files. The unversioned, versioned and save-only
 * forms must match the signature that the record declares.
 */
#pragma once
// Explicit instantiation of a record's save/load for the JSON archives; for the *_serialization.cpp files only.
#include <cstdint>

#include <cereal/archives/json.hpp>

#define QUENATIX_STATE_SAVE_LOAD(TYPE)                                                           \
    template void save<cereal::JSONOutputArchive>(cereal::JSONOutputArchive&, const TYPE&);      \
    template void load<cereal::JSONInputArchive>(cereal::JSONInputArchive&, TYPE&);

// Each use must appear in the namespace where the templates are declared and after their
// definitions, or no code is emitted for them.
#define QUENATIX_STATE_SAVE_LOAD_VERSIONED(TYPE)                                                 \
    template void save<cereal::JSONOutputArchive>(cereal::JSONOutputArchive&, const TYPE&,       \
                                                  std::uint32_t);                                \
    template void load<cereal::JSONInputArchive>(cereal::JSONInputArchive&, TYPE&, std::uint32_t);

#define QUENATIX_STATE_SAVE_VERSIONED(TYPE)                                                      \
    template void save<cereal::JSONOutputArchive>(cereal::JSONOutputArchive&, const TYPE&, std::uint32_t);
