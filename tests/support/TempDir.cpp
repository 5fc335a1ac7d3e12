/*
 * Creates a uniquely named folder under the system temporary directory on construction and deletes
 * it with its contents on destruction; construction throws std::runtime_error when no folder can
 * be made.
 */
#include "TempDir.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>

TempDir::TempDir()
{
#ifdef _WIN32
    // No mkdtemp: a random name, tried until one is free.
    std::random_device device;
    // Up to 100 random names; create_directory answers false for a name already taken.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const auto candidate = std::filesystem::temp_directory_path() / ("varnel-test-" + std::to_string(device()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error))
            path_ = candidate;
    }
    if (path_.empty())
        throw std::runtime_error("cannot create a temporary folder");
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
#endif
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
