// The files made of a letter, for lettertool and the web's link reader
// (letterfiles.cpp): what its program reads (its assets), and files read,
// written, and packed by zlib.
#pragma once
#include <string>

namespace yanmo {

bool readfile(const std::string &path, std::string *data);
bool readletterfile(const std::string &path, std::string *text);
bool writefile(const std::string &path, const std::string &data);
std::string basename(const std::string &path);
int npictures();
const int *pictureanswer(int k);
const std::string &picture(const int answer[2]);
const std::string &iconfile();
bool writeassets(const std::string &text, const std::string &out);
std::string packed(const std::string &data);
bool unpacked(const std::string &data, std::string *done);
bool packfile(const std::string &from, const std::string &out, bool unpack);

}
