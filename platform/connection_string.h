// Telling a database connection string in key=value form ("host=db dbname=line") from a file's
// path, for the job's log location and the log itself alike.
#pragma once
#include <string>

// True when `text` starts with one of libpq's connection keywords followed by "=" (blanks
// allowed around it): "host=db dbname=line", "dbname = line". A file whose name starts so is
// named with a folder ("./host=x").
bool IsKeyValueConnectionString(const std::string &text);
