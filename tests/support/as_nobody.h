#pragma once

#include <functional>
#include <optional>

/// Root may read and write every file, so a test of a refused access runs it
/// in a child process that has become user and group 65534 (nobody), with no
/// supplementary groups. The child ends with body's value as its exit status,
/// or with cannotBecome where it could not become that user. The exit status;
/// empty when the fork or the wait failed or the child did not exit normally.
std::optional<int> exitStatusAsNobody(const std::function<int()> &body, int cannotBecome);
