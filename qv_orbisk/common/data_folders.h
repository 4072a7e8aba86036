#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Where the terminal keeps its files, and small file and process helpers.
// Folder texts end with "/". The base folders follow the XDG layout and move
// below ORBISK_HOME when it is set (kit/standard_folders.h).

// The application's profile name, appended to the data folders; the product
// name unless start-up sets another.
std::string get_application_profile_name();
void set_application_profile_name(std::string_view name);

// The per-user data folder (<data home>/<profile>/), owner-only, made when
// missing; empty text on failure.
std::string get_user_data_folder();
// The per-user state folder (<state home>/<profile>/): screen layouts and
// other things that are the user's own but no documents; owner-only, made
// when missing; empty text on failure.
std::string get_user_state_folder();
// The per-user cache folder (<cache home>/<profile>/): what can be fetched
// again; owner-only, made when missing; empty text on failure.
std::string get_user_cache_folder();
// The per-user runtime folder (<runtime folder>/<profile>/): sockets and
// files of the running session; owner-only, made when missing; empty text on
// failure.
std::string get_user_runtime_folder();
// The shared data folder (<shared base>/<profile>/), made when missing with
// rights for the owner and the group (never for everybody); empty on failure.
std::string get_common_data_folder();
// The shared temporary folder (<shared base>/temp/), whatever the profile
// name; made like the shared data folder; empty on failure.
std::string get_temp_folder();
// The folder of the running program.
std::string get_program_folder();

// Makes one folder. Below the shared base it gets owner and group rights (and
// the set-group bit, so files in it stay with the group); elsewhere it is
// owner-only. True on success; errno tells why not.
bool create_directory_for_everyone(const std::string& path);
// Below the shared base: gives the group read and write rights (and entry to a
// folder) and takes write rights from everybody else; elsewhere changes
// nothing. 0 on success, else the errno value.
int grant_everyone_access(const std::string& path);

// Replaces the running program by a fresh start of itself, with the same
// arguments, environment and folder, in the same process: whoever waits for
// the program (the script that started it) keeps waiting for the new start.
// No descriptor of this run reaches the new one. Returns only on failure.
bool restart_application();
// Starts the program without arguments in `folder` and does not wait for it.
bool start_detached_program(const std::filesystem::path& program,
                            const std::filesystem::path& folder);

// Reads a file that may or may not be gzip-compressed: the decompressed
// content, or the raw bytes when it is not valid gzip; the text is cut at its
// first zero byte. True when the text is not empty; false (text empty) also
// when the file cannot be read.
bool gunzip_file_to_text(const std::string& path, std::string& text);
