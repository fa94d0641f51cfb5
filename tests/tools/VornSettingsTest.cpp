// vorn-settings, run as a program on settings files: each form, nested and unknown types,
// damaged files, missing and unwritable ones, edits and what they keep.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <grp.h>
#include <poll.h>
#include <random>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <Message.h>

#include <app/MessageFormat.h>
#include <app/MessageTypes.h>

#include "JsonReader.h"
#include "support/MatrixSettings.h"
#include "support/OpenFiles.h"
#include "support/ProgramForUser.h"
#include "support/TempDirectory.h"
#include "support/TestSeeds.h"
#include "support/Waiting.h"

namespace {

const uid_t kNobody = 65534;
const int kTimeoutSeconds = 30;
// The wait for a file's lock in the tests that wait it out, instead of the 2 seconds users get.
const char* const kShortLockTimeout = "200";

struct RunResult {
	// Stays -1 when nothing was run, for example because no pipe could be made, so a comparison
	// with any expected code fails as well.
	int exitCode = -1;
	std::string output;
	std::string errors;
};

struct RunOptions {
	// Drops to the unprivileged user before running the program: tests run as root, who may
	// write anything.
	bool asNobody = false;
	// The umask the program starts with, when not the test's own.
	int umask = -1;
	// The directory the program starts in, when not the test's own.
	std::string directory;
	// Standard output goes into a pipe nobody reads, so that writing it fails.
	bool brokenOutput = false;
	// The file standard input reads, when not /dev/null.
	std::string input;
	// The program waits this many milliseconds for a file's lock, when not the usual time.
	const char* lockTimeout = nullptr;
};

// The program as the unprivileged user runs it: a copy where that user can reach it.
const ProgramForUser&
ToolForNobody()
{
	static const ProgramForUser sCopy(VORN_SETTINGS_PROGRAM, kNobody, kNobody);
	return sCopy;
}

// Runs the program with the arguments and gathers its output, its errors and its exit code;
// a program killed by a signal gives 128 + the signal. Fails the test on a hang.
RunResult
RunTool(const std::vector<std::string>& arguments, const RunOptions& options = {})
{
	std::vector<std::string> all
		= {options.asNobody ? ToolForNobody().Path() : std::string(VORN_SETTINGS_PROGRAM)};
	all.insert(all.end(), arguments.begin(), arguments.end());
	std::vector<char*> argv;
	for (std::string& argument : all)
		argv.push_back(argument.data());
	argv.push_back(nullptr);

	std::vector<std::string> environment;
	for (char** variable = environ; *variable != nullptr; variable++)
		environment.push_back(*variable);
	if (options.lockTimeout != nullptr)
		environment.push_back(std::string("VORN_FILE_LOCK_TIMEOUT_MS=") + options.lockTimeout);
	std::vector<char*> envp;
	for (std::string& variable : environment)
		envp.push_back(variable.data());
	envp.push_back(nullptr);

	int outputPipe[2];
	int errorPipe[2];
	if (pipe2(outputPipe, O_CLOEXEC) != 0 || pipe2(errorPipe, O_CLOEXEC) != 0) {
		ADD_FAILURE() << "pipe: " << std::strerror(errno);
		return {};
	}

	pid_t child = fork();
	if (child == 0) {
		int input = open(options.input.empty() ? "/dev/null" : options.input.c_str(), O_RDONLY);
		dup2(input, STDIN_FILENO);
		dup2(outputPipe[1], STDOUT_FILENO);
		dup2(errorPipe[1], STDERR_FILENO);
		if (options.brokenOutput) {
			int broken[2];
			if (pipe(broken) != 0)
				_exit(126);
			close(broken[0]);
			dup2(broken[1], STDOUT_FILENO);
			signal(SIGPIPE, SIG_IGN);
		}
		if (options.umask >= 0)
			umask(mode_t(options.umask));

		if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
			_exit(126);
		if (options.asNobody
			&& (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
			_exit(126);
		}
		execve(argv[0], argv.data(), envp.data());
		_exit(127);
	}
	close(outputPipe[1]);
	close(errorPipe[1]);

	RunResult result;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
	pollfd descriptors[2] = {{outputPipe[0], POLLIN, 0}, {errorPipe[0], POLLIN, 0}};
	std::string* sinks[2] = {&result.output, &result.errors};
	int openCount = 2;
	bool timedOut = false;
	while (openCount > 0) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - std::chrono::steady_clock::now());
		if (left.count() <= 0) {
			timedOut = true;
			break;
		}
		if (poll(descriptors, 2, int(left.count())) < 0 && errno != EINTR)
			break;
		for (int i = 0; i < 2; i++) {
			if (descriptors[i].fd < 0 || descriptors[i].revents == 0)
				continue;
			char buffer[4096];
			ssize_t got = read(descriptors[i].fd, buffer, sizeof(buffer));
			if (got > 0) {
				sinks[i]->append(buffer, size_t(got));
			} else {
				close(descriptors[i].fd);
				descriptors[i].fd = -1;
				openCount--;
			}
		}
	}
	if (timedOut)
		kill(child, SIGKILL);
	for (pollfd& descriptor : descriptors) {
		if (descriptor.fd >= 0)
			close(descriptor.fd);
	}

	int status = 0;
	waitpid(child, &status, 0);
	EXPECT_FALSE(timedOut) << "vorn-settings ran for more than " << kTimeoutSeconds << " s";
	if (WIFEXITED(status))
		result.exitCode = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		result.exitCode = 128 + WTERMSIG(status);
	return result;
}

std::string
Describe(const RunResult& result)
{
	return "exit " + std::to_string(result.exitCode) + "\nstdout:\n" + result.output + "stderr:\n"
		+ result.errors;
}

std::vector<unsigned char>
Fixture(const std::string& leaf)
{
	// ReadFileBytes gives no error for a missing file, only no bytes, so an empty result is taken
	// as a missing fixture. The test goes on after the failure is noted.
	std::vector<unsigned char> bytes = ReadFileBytes(TestDataPath("settings/" + leaf));
	EXPECT_FALSE(bytes.empty()) << "missing fixture " << leaf;
	return bytes;
}

// The field of that name in a message's JSON form.
const JsonValue&
FieldOf(const JsonValue& message, const std::string& name)
{
	// The result is a reference into message, so the message must be kept in a variable or used up
	// within the same expression. Of two fields with one name the first is returned.
	for (const JsonValue& field : message["fields"].items) {
		if (field["name"].text == name)
			return field;
	}
	// GoogleTest turns the exception into a failure of the running test, so callers need not check
	// the result.
	throw std::runtime_error("no field \"" + name + "\" in the JSON");
}

std::vector<std::string>
FieldNames(const JsonValue& message)
{
	std::vector<std::string> names;
	for (const JsonValue& field : message["fields"].items)
		names.push_back(field["name"].text);
	return names;
}

// The texts of a field's values: numbers as printed, strings as decoded, bytes given as
// {"hex": ...} as their hex digits.
std::vector<std::string>
ValueTexts(const JsonValue& field)
{
	std::vector<std::string> texts;
	for (const JsonValue& value : field["values"].items) {
		// An object with the single member "hex" is how the program prints bytes that have no
		// other JSON form; an object with other members is a point, a rectangle, a colour or a
		// message.
		if (value.type == JsonValue::kObject && value.MemberNames().size() == 1
			&& value.MemberNames()[0] == "hex") {
			texts.push_back(value["hex"].text);
		} else {
			// Such an object has no text of its own and gives an empty string here: the point
			// {"x": 1.5, "y": -2} becomes "". Tests that care about its parts must look at them by
			// name.
			texts.push_back(
				value.type == JsonValue::kBool ? (value.boolean ? "true" : "false") : value.text);
		}
	}
	return texts;
}

std::vector<std::string>
DirectoryEntries(const std::string& path)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(path))
		names.push_back(entry.path().filename().string());
	// A directory is listed in no fixed order. Hidden names are included, so a temporary file left
	// by the program shows up whatever it is called.
	std::sort(names.begin(), names.end());
	return names;
}

mode_t
ModeOf(const std::string& path)
{
	struct stat status;
	// stat follows a symbolic link, so the mode is that of the file it leads to.
	EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
	// Drops the file type and keeps the permission bits together with set-user-ID, set-group-ID
	// and sticky.
	return status.st_mode & 07777;
}

// Gives each test a directory of its own and the helpers to fill it. The file name defaults to
// app.settings, so a second call without a name overwrites the first file; tests that need two
// files at once must name them.
class VornSettingsTest : public ::testing::Test {
protected:
	// Copies a fixture into the test's directory; returns its path there.
	std::string Copy(const std::string& fixture, const std::string& leaf = "app.settings")
	{
		std::string path = fDirectory.File(leaf);
		WriteFileBytes(path, Fixture(fixture));
		return path;
	}

	std::string WriteBytes(const std::vector<unsigned char>& bytes,
		const std::string& leaf = "app.settings")
	{
		std::string path = fDirectory.File(leaf);
		WriteFileBytes(path, bytes);
		return path;
	}

	std::string WriteMessage(const BMessage& message, const std::string& leaf = "app.settings")
	{
		// Flatten fills a buffer the caller provides, so the size is asked for first and must fit
		// the whole message.
		std::vector<unsigned char> bytes(size_t(message.FlattenedSize()));
		EXPECT_EQ(message.Flatten(reinterpret_cast<char*>(bytes.data()), ssize_t(bytes.size())),
			B_OK);
		return WriteBytes(bytes, leaf);
	}

	JsonValue ShowJson(const std::string& path)
	{
		// Besides parsing the output this checks that show succeeds and prints no error, so a test
		// calling it also tests that the file is readable.
		RunResult result = RunTool({"show", "--json", path});
		EXPECT_EQ(result.exitCode, 0) << Describe(result);
		EXPECT_EQ(result.errors, "");
		try {
			return JsonReader::Parse(result.output);
		} catch (const std::exception& error) {
			// A parse error is reported together with the whole output. The empty value returned
			// then has no members, so the next lookup by name throws and ends the test.
			ADD_FAILURE() << error.what() << "\n" << result.output;
			return {};
		}
	}

	void Set(const std::string& path, const std::string& name, const std::string& typeOption,
		const std::string& value)
	{
		// Without --index or --append, set adds a missing field or replaces the first value of one
		// that exists. It must succeed silently here; tests of refusals call RunTool themselves.
		RunResult result = RunTool({"set", path, name, typeOption, value});
		EXPECT_EQ(result.exitCode, 0) << name << " " << typeOption << " " << value << "\n"
									  << Describe(result);
		EXPECT_EQ(result.output + result.errors, "");
	}

	TempDirectory fDirectory;
};

// --- show: each form ---

TEST_F(VornSettingsTest, ShowLaysOutThePlatformsOwnFile)
{
	// Compares the whole text, so a change to the order, the indentation or the wording of the
	// listing shows up here.
	RunResult result = RunTool({"show", Copy("old-little-endian.settings")});

	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	EXPECT_EQ(result.errors, "");
	EXPECT_EQ(result.output,
		"form: old little-endian\n"
		"size: 54 bytes\n"
		"what: 0x00000000\n"
		"fields: 1\n"
		"  types (B_STRING_TYPE): \"application/zip\"\n");
}

// The form must be named alike in the text for people and in the JSON. The cases cover the three
// forms the program tells apart: old little-endian, old big-endian and native.
TEST_F(VornSettingsTest, ShowNamesTheFormOfEachFile)
{
	struct Case {
		const char* fixture;
		const char* form;
		const char* what;
	};
	const Case cases[] = {
		{"old-little-endian.settings", "old little-endian", "what: 0x00000000"},
		{"old-little-endian-numbers.settings", "old little-endian", "what: 'pref' (0x70726566)"},
		{"old-big-endian.settings", "old big-endian", "what: 'pref' (0x70726566)"},
		{"native.settings", "native", "what: 'efgh' (0x65666768)"},
		{"native-nested.settings", "native", "what: 'pref' (0x70726566)"},
	};
	for (const Case& item : cases) {
		SCOPED_TRACE(item.fixture);
		std::string path = Copy(item.fixture);

		RunResult human = RunTool({"show", path});
		EXPECT_EQ(human.exitCode, 0) << Describe(human);
		// rfind with start position 0 can only match at the very beginning, so this asks whether
		// the output starts with the text, without searching the rest of it.
		EXPECT_EQ(human.output.rfind(std::string("form: ") + item.form + "\n", 0), 0u)
			<< human.output;
		// The newlines on both sides make sure that a whole line matches and not a part of a
		// longer one.
		EXPECT_NE(human.output.find(std::string("\n") + item.what + "\n"), std::string::npos)
			<< human.output;

		EXPECT_EQ(ShowJson(path)["form"].text, item.form);
	}
}

TEST_F(VornSettingsTest, ShowJsonLayoutIsStable)
{
	// Other programs may read this output, so its line breaks and indentation are compared
	// character by character, which ShowJson, going through a parser, would not notice.
	RunResult result = RunTool({"show", "--json", Copy("native.settings")});

	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	EXPECT_EQ(result.output,
		"{\n"
		"  \"form\": \"native\",\n"
		"  \"what\": \"efgh\",\n"
		"  \"fields\": [\n"
		"    {\n"
		"      \"name\": \"UInt8\",\n"
		"      \"type\": \"UBYT\",\n"
		"      \"values\": [\n"
		"        97\n"
		"      ]\n"
		"    },\n"
		"    {\n"
		"      \"name\": \"UInt16\",\n"
		"      \"type\": \"USHT\",\n"
		"      \"values\": [\n"
		"        1234\n"
		"      ]\n"
		"    }\n"
		"  ]\n"
		"}\n");
}

TEST_F(VornSettingsTest, ShowReadsBigEndianNumbersAsTheLittleEndianOnes)
{
	JsonValue little = ShowJson(Copy("old-little-endian-numbers.settings", "little.settings"));
	JsonValue big = ShowJson(Copy("old-big-endian.settings", "big.settings"));

	EXPECT_EQ(big["what"].text, "pref");
	// An ASSERT, because the loop below looks up each name of one file in the other.
	ASSERT_EQ(FieldNames(big), FieldNames(little));
	for (const JsonValue& field : little["fields"].items) {
		SCOPED_TRACE(field["name"].text);
		const JsonValue& other = FieldOf(big, field["name"].text);
		EXPECT_EQ(other["type"].text, field["type"].text);
		EXPECT_EQ(ValueTexts(other), ValueTexts(field));
	}

	struct Expected {
		const char* name;
		const char* type;
		std::vector<std::string> values;
	};
	// The texts are compared and never turned into numbers. The id -9007199254740993 is one beyond
	// 2 to the 53rd power in size, so a double would lose its last digit.
	const Expected expected[] = {
		{"types", "CSTR", {"application/zip"}},
		{"count", "LONG", {"1234567"}},
		{"scale", "FLOT", {"1.5"}},
		{"offsets", "SHRT", {"1", "-2", "300"}},
		{"id", "LLNG", {"-9007199254740993"}},
		{"flag", "BOOL", {"true"}},
		{"ratio", "DBLE", {"0.1"}},
	};
	for (const Expected& field : expected) {
		SCOPED_TRACE(field.name);
		EXPECT_EQ(FieldOf(big, field.name)["type"].text, field.type);
		EXPECT_EQ(ValueTexts(FieldOf(big, field.name)), field.values);
	}
	// The comparison by ValueTexts above sees only an empty string for a point, so its two parts
	// are checked here by name.
	const JsonValue& where = FieldOf(big, "where")["values"][0];
	EXPECT_EQ(where.MemberNames(), (std::vector<std::string>{"x", "y"}));
	EXPECT_EQ(where["x"].text, "1.5");
	EXPECT_EQ(where["y"].text, "-2");
}

// --- show: nested messages and types without a known layout ---

TEST_F(VornSettingsTest, ShowJsonGivesNestedMessagesAndUnknownTypes)
{
	JsonValue message = ShowJson(Copy("nested-unknown.settings"));

	EXPECT_EQ(message.MemberNames(), (std::vector<std::string>{"form", "what", "fields"}));
	// The exact list also fixes the order, which must be that of the file.
	EXPECT_EQ(FieldNames(message),
		(std::vector<std::string>{"window", "opaque", "blob", "raw", "odd", "color", "big", "tiny",
			"wide", "nan", "bytes", "empty"}));

	const JsonValue& window = FieldOf(message, "window");
	EXPECT_EQ(window["type"].text, "MSGG");
	ASSERT_EQ(window["values"].items.size(), 1u);
	// A nested message has "what" and "fields" but no "form": the form belongs to the file as a
	// whole.
	const JsonValue& nested = window["values"][0];
	EXPECT_EQ(nested.type, JsonValue::kObject);
	EXPECT_EQ(nested.MemberNames(), (std::vector<std::string>{"what", "fields"}));
	EXPECT_EQ(nested["what"].text, "wind");
	EXPECT_EQ(FieldNames(nested), (std::vector<std::string>{"frame", "title", "inner"}));
	const JsonValue& frame = FieldOf(nested, "frame");
	EXPECT_EQ(frame["type"].text, "RECT");
	EXPECT_EQ(frame["values"][0].MemberNames(),
		(std::vector<std::string>{"left", "top", "right", "bottom"}));
	EXPECT_EQ(frame["values"][0]["left"].text, "10");
	EXPECT_EQ(frame["values"][0]["top"].text, "20");
	EXPECT_EQ(frame["values"][0]["right"].text, "300");
	EXPECT_EQ(frame["values"][0]["bottom"].text, "200");
	EXPECT_EQ(ValueTexts(FieldOf(nested, "title")),
		(std::vector<std::string>{"Main \"window\"\n"}));
	const JsonValue& inner = FieldOf(nested, "inner")["values"][0];
	EXPECT_EQ(inner["what"].text, "innr");
	EXPECT_EQ(ValueTexts(FieldOf(inner, "depth")), (std::vector<std::string>{"2"}));

	struct Expected {
		const char* name;
		const char* type;
		std::vector<std::string> values;
	};
	// The big value lies above the largest signed 64-bit integer, 9223372036854775807, and wide
	// above the largest signed 32-bit one, so a reader that took either as signed would print a
	// negative number.
	const Expected expected[] = {
		{"opaque", "XYZW", {"0a0b0c0d", "01020304"}},
		{"blob", "QQQQ", {"0001feff", "ff"}},
		{"raw", "RAWT",
			{"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2021222324252627"}},
		{"big", "ULLG", {"9223372036854775809"}},
		{"tiny", "BYTE", {"-128"}},
		{"wide", "ULNG", {"4000000000"}},
		{"nan", "FLOT", {"NaN", "Infinity", "-Infinity", "-0"}},
		{"empty", "CSTR", {""}},
	};
	for (const Expected& field : expected) {
		SCOPED_TRACE(field.name);
		EXPECT_EQ(FieldOf(message, field.name)["type"].text, field.type);
		EXPECT_EQ(ValueTexts(FieldOf(message, field.name)), field.values);
	}

	// The words JSON has no numbers for are strings; real numbers are numbers; raw and unknown
	// values are {"hex": ...}, as strings that are not UTF-8 are.
	const JsonValue& nan = FieldOf(message, "nan")["values"];
	// JSON has no number for NaN or the infinities, but it can write -0, so the fourth value must
	// come as a number.
	EXPECT_EQ(nan[0].type, JsonValue::kString);
	EXPECT_EQ(nan[3].type, JsonValue::kNumber);
	EXPECT_EQ(FieldOf(message, "opaque")["values"][0].MemberNames(),
		(std::vector<std::string>{"hex"}));
	EXPECT_EQ(FieldOf(message, "big")["values"][0].type, JsonValue::kNumber);

	// A type code with unprintable bytes is given as its number.
	const JsonValue& odd = FieldOf(message, "odd");
	EXPECT_EQ(odd["type"].type, JsonValue::kNumber);
	// 0x00010203 is 1 * 65536 + 2 * 256 + 3 = 66051.
	EXPECT_EQ(odd["type"].text, "66051");
	EXPECT_EQ(ValueTexts(odd), (std::vector<std::string>{"7f"}));

	const JsonValue& color = FieldOf(message, "color")["values"][0];
	EXPECT_EQ(color.MemberNames(), (std::vector<std::string>{"red", "green", "blue", "alpha"}));
	EXPECT_EQ(color["red"].text, "255");
	EXPECT_EQ(color["green"].text, "128");
	EXPECT_EQ(color["blue"].text, "0");
	EXPECT_EQ(color["alpha"].text, "255");

	// Bytes that are not UTF-8 come as hex, all of them, so that nothing is lost.
	const JsonValue& bytes = FieldOf(message, "bytes")["values"][0];
	EXPECT_EQ(bytes.MemberNames(), (std::vector<std::string>{"hex"}));
	// The eight bytes are given whole, the valid UTF-8 pair c3 a9 included, although only the ff
	// makes the string unfit for a JSON string.
	EXPECT_EQ(bytes["hex"].text, "636166c3a920ff01");
}

TEST_F(VornSettingsTest, ShowIndentsNestedMessagesAndPrintsUnknownTypesInHex)
{
	// The raw value shows how long values are laid out: 32 bytes to a line, so 40 bytes give one
	// line of 64 digits and one of 16. A nested message is indented by two for its own lines and
	// by two more for its fields. The backslashes are doubled because the program prints the
	// escapes as visible text.
	RunResult result = RunTool({"show", Copy("nested-unknown.settings")});

	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	EXPECT_EQ(result.output,
		"form: old little-endian\n"
		"size: 430 bytes\n"
		"what: 'pref' (0x70726566)\n"
		"fields: 12\n"
		"  window (B_MESSAGE_TYPE):\n"
		"    what: 'wind' (0x77696e64)\n"
		"    fields: 3\n"
		"      frame (B_RECT_TYPE): (left 10, top 20, right 300, bottom 200)\n"
		"      title (B_STRING_TYPE): \"Main \\\"window\\\"\\n\"\n"
		"      inner (B_MESSAGE_TYPE):\n"
		"        what: 'innr' (0x696e6e72)\n"
		"        fields: 1\n"
		"          depth (B_INT32_TYPE): 2\n"
		"  opaque ('XYZW', fixed size), 2 values:\n"
		"    [0] 0a0b0c0d\n"
		"    [1] 01020304\n"
		"  blob ('QQQQ', variable size), 2 values:\n"
		"    [0] 0001feff\n"
		"    [1] ff\n"
		"  raw (B_RAW_TYPE, variable size): 40 bytes\n"
		"    000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n"
		"    2021222324252627\n"
		"  odd (0x00010203, fixed size): 7f\n"
		"  color (B_RGB_COLOR_TYPE): (red 255, green 128, blue 0, alpha 255)\n"
		"  big (B_UINT64_TYPE): 9223372036854775809\n"
		"  tiny (B_INT8_TYPE): -128\n"
		"  wide (B_UINT32_TYPE): 4000000000\n"
		"  nan (B_FLOAT_TYPE), 4 values:\n"
		"    [0] NaN\n"
		"    [1] Infinity\n"
		"    [2] -Infinity\n"
		"    [3] -0\n"
		"  bytes (B_STRING_TYPE): \"caf\xc3\xa9 \\xff\\x01\"\n"
		"  empty (B_STRING_TYPE): \"\"\n");
}

TEST_F(VornSettingsTest, ShowListsSeveralNestedMessagesAndLongValuesUnderTheirIndexes)
{
	// Two values in one field make the program print an index before each. The second message has
	// no fields, which must still give its what and a count of 0.
	BMessage first(B_FOUR_CHAR_CODE("aaaa"));
	first.AddInt32("n", 1);
	BMessage second(B_FOUR_CHAR_CODE("bbbb"));
	BMessage message;
	message.AddMessage("list", &first);
	message.AddMessage("list", &second);
	std::vector<char> zeros(40, 0);
	message.AddData("long", B_RAW_TYPE, zeros.data(), ssize_t(zeros.size()), false);
	// The two raw values differ in length, so the field is added as one of variable size. The
	// short one is expected on the line of its index, the 40 zero bytes below theirs with their
	// size.
	message.AddData("long", B_RAW_TYPE, "\x01\x02", 2, false);

	RunResult result = RunTool({"show", WriteMessage(message)});

	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	// Leaves out the lines on form, size and what. If the field were missing, substr would throw
	// and the test would fail.
	std::string fields = result.output.substr(result.output.find("  list"));
	EXPECT_EQ(fields,
		"  list (B_MESSAGE_TYPE), 2 values:\n"
		"    [0]\n"
		"      what: 'aaaa' (0x61616161)\n"
		"      fields: 1\n"
		"        n (B_INT32_TYPE): 1\n"
		"    [1]\n"
		"      what: 'bbbb' (0x62626262)\n"
		"      fields: 0\n"
		"  long (B_RAW_TYPE, variable size), 2 values:\n"
		"    [0] 40 bytes\n"
		"      0000000000000000000000000000000000000000000000000000000000000000\n"
		"      0000000000000000\n"
		"    [1] 0102\n");

	JsonValue json = ShowJson(WriteMessage(message));
	const JsonValue& list = FieldOf(json, "list");
	ASSERT_EQ(list["values"].items.size(), 2u);
	EXPECT_EQ(list["values"][0]["what"].text, "aaaa");
	EXPECT_EQ(list["values"][1]["what"].text, "bbbb");
	EXPECT_TRUE(list["values"][1]["fields"].items.empty());
}

TEST_F(VornSettingsTest, ShowReadsNestedMessagesOfTheNativeForm)
{
	JsonValue message = ShowJson(Copy("native-nested.settings"));

	EXPECT_EQ(message["form"].text, "native");
	EXPECT_EQ(FieldNames(message), (std::vector<std::string>{"name", "sizes", "opaque", "child"}));
	EXPECT_EQ(ValueTexts(FieldOf(message, "name")), (std::vector<std::string>{"native", ""}));
	// The last value is the largest signed 32-bit integer and the one before it is negative, so
	// both sign and width must be right.
	EXPECT_EQ(ValueTexts(FieldOf(message, "sizes")),
		(std::vector<std::string>{"1", "-1", "2147483647"}));
	EXPECT_EQ(FieldOf(message, "opaque")["type"].text, "XYZW");
	// The two bytes ca and fe of an unknown type are printed in file order, two digits to a byte.
	EXPECT_EQ(ValueTexts(FieldOf(message, "opaque")), (std::vector<std::string>{"cafe"}));
	const JsonValue& child = FieldOf(message, "child")["values"][0];
	EXPECT_EQ(child["what"].text, "chld");
	EXPECT_EQ(ValueTexts(FieldOf(child, "on")), (std::vector<std::string>{"false"}));
}

TEST_F(VornSettingsTest, ShowWalksMessagesNestedToTheBound)
{
	// 65 levels, 0 to 64, each holding its depth, the deepest a value of its own as well.
	BMessage message(B_FOUR_CHAR_CODE("l064"));
	message.AddInt32("level", 64);
	message.AddString("leaf", "bottom");
	// Built from the inside out: each round wraps the message so far as the child of a new one and
	// then takes the new one as the message. After the last round the outermost has level 0.
	for (int level = 63; level >= 0; level--) {
		// Four characters and the closing NUL, as for "l063"; a level of four digits would not
		// fit.
		char what[5];
		std::snprintf(what, sizeof(what), "l%03d", level);
		BMessage outer(B_FOUR_CHAR_CODE(what));
		outer.AddInt32("level", level);
		ASSERT_EQ(outer.AddMessage("child", &message), B_OK) << level;
		message = outer;
	}
	std::string path = WriteMessage(message);

	JsonValue json = ShowJson(path);
	// Points into json, which therefore has to stay alive and unchanged for the whole walk.
	const JsonValue* level = &json;
	for (int depth = 0; depth <= 64; depth++) {
		SCOPED_TRACE(depth);
		char what[5];
		std::snprintf(what, sizeof(what), "l%03d", depth);
		EXPECT_EQ((*level)["what"].text, what);
		EXPECT_EQ(ValueTexts(FieldOf(*level, "level")),
			(std::vector<std::string>{std::to_string(depth)}));
		// The deepest message has no child, so the pointer stays on it for the check of its leaf
		// after the loop.
		if (depth < 64)
			level = &FieldOf(*level, "child")["values"][0];
	}
	EXPECT_EQ(ValueTexts(FieldOf(*level, "leaf")), (std::vector<std::string>{"bottom"}));

	RunResult shown = RunTool({"show", path});
	EXPECT_EQ(shown.exitCode, 0) << Describe(shown);
	for (int depth = 0; depth <= 64; depth++) {
		// Each level indents its fields by four more than the one around it: 2 spaces at depth 0,
		// 6 at depth 1 and 258 at depth 64.
		std::string line = "\n" + std::string(size_t(2 + 4 * depth), ' ')
			+ "level (B_INT32_TYPE): " + std::to_string(depth) + "\n";
		EXPECT_NE(shown.output.find(line), std::string::npos) << depth;
	}
	EXPECT_NE(shown.output.find("\n" + std::string(2 + 4 * 64, ' ')
				  + "leaf (B_STRING_TYPE): "
					"\"bottom\"\n"),
		std::string::npos)
		<< shown.output;
}

TEST_F(VornSettingsTest, ShowAndCheckAcceptBytesAfterTheMessage)
{
	std::string path = Copy("trailing-bytes.settings");

	RunResult human = RunTool({"show", path});
	EXPECT_EQ(human.exitCode, 0) << Describe(human);
	EXPECT_NE(human.output.find("size: 54 bytes\n"), std::string::npos) << human.output;
	EXPECT_NE(human.output.find("\n(12 bytes after the message)\n"), std::string::npos)
		<< human.output;

	JsonValue message = ShowJson(path);
	EXPECT_EQ(ValueTexts(FieldOf(message, "types")), (std::vector<std::string>{"application/zip"}));

	RunResult check = RunTool({"check", path});
	EXPECT_EQ(check.exitCode, 0) << Describe(check);
	EXPECT_EQ(check.output,
		path
			+ ": readable, old little-endian, 54 bytes, 12 bytes after the "
			  "message\n");
}

TEST_F(VornSettingsTest, ShowEscapesNamesAndStringsThatWouldActOnATerminal)
{
	BMessage message;
	message.AddString("last text", "Saved by the demo");
	message.AddString("bell\a", "\x1b[31mred\x1b[0m\tand \xc2\x9b");
	message.AddString(" padded ", "ok");
	std::string path = WriteMessage(message);

	RunResult result = RunTool({"show", path});

	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	EXPECT_NE(result.output.find("\n  last text (B_STRING_TYPE): \"Saved by the demo\"\n"),
		std::string::npos)
		<< result.output;
	EXPECT_NE(result.output.find(
				  "\n  \"bell\\x07\" (B_STRING_TYPE): \"\\x1b[31mred\\x1b[0m\\tand \\xc2\\x9b\"\n"),
		std::string::npos)
		<< result.output;
	EXPECT_NE(result.output.find("\n  \" padded \" (B_STRING_TYPE): \"ok\"\n"), std::string::npos)
		<< result.output;
	EXPECT_EQ(result.output.find('\x1b'), std::string::npos);
}

// --- damaged, missing and odd files ---

class DamagedFile {
public:
	// Takes the bytes by value, so a test damages a copy and can start the next case from the
	// whole file again.
	explicit DamagedFile(std::vector<unsigned char> bytes) : fBytes(std::move(bytes)) {}

	DamagedFile& SetByte(size_t offset, unsigned char value)
	{
		// at() throws for an offset past the end, so a case written for a longer fixture fails
		// instead of writing outside the buffer.
		fBytes.at(offset) = value;
		// Returning the object lets a case be written in one expression, as
		// DamagedFile(old).SetByte(0, 'X'); the case copies it before the temporary ends.
		return *this;
	}
	DamagedFile& Truncate(size_t size)
	{
		// Meant for a size below the present one; a larger size would add zero bytes.
		fBytes.resize(size);
		return *this;
	}
	const std::vector<unsigned char>& Bytes() const { return fBytes; }

private:
	std::vector<unsigned char> fBytes;
};

TEST_F(VornSettingsTest, DamagedFilesAreReportedWithOffsetAndReasonAndNeverRewritten)
{
	std::vector<unsigned char> old = Fixture("old-little-endian.settings");
	std::vector<unsigned char> native = Fixture("native.settings");
	struct Case {
		const char* damage;
		DamagedFile file;
		// Whether the header still gives the file's own size: the reader's account then holds
		// for the whole file.
		bool sizeIntact;
	};
	const Case cases[] = {
		{"not a message", DamagedFile(old).SetByte(0, 'X'), false},
		{"cut inside the field", DamagedFile(old).Truncate(30), false},
		{"cut inside the header", DamagedFile(old).Truncate(10), false},
		{"name length past the end", DamagedFile(old).SetByte(23, 200), true},
		{"data size past the end", DamagedFile(old).SetByte(22, 0xF0), true},
		{"item of no bytes", DamagedFile(old).SetByte(29, 0), true},
		{"no end marker", DamagedFile(old).SetByte(53, 0x0B), true},
		{"total size short of the fields", DamagedFile(old).SetByte(8, 40), false},
		{"native name outside the data", DamagedFile(native).SetByte(84, 0x40), true},
		{"native data area too large", DamagedFile(native).SetByte(36, 0x70), false},
	};
	for (const Case& item : cases) {
		SCOPED_TRACE(item.damage);
		std::string path = WriteBytes(item.file.Bytes());

		RunResult check = RunTool({"check", path});
		EXPECT_EQ(check.exitCode, 1) << Describe(check);
		EXPECT_EQ(check.output, "");
		std::string prefix = "vorn-settings: " + path + ": ";
		ASSERT_EQ(check.errors.rfind(prefix, 0), 0u) << check.errors;
		std::string account = check.errors.substr(prefix.size());
		std::smatch match;
		ASSERT_TRUE(std::regex_match(account, match, std::regex("offset ([0-9]+): ([^\n]+)\n")))
			<< check.errors;
		if (item.file.Bytes()[0] == 'X') {
			EXPECT_EQ(match[1].str(), "0");
		}
		if (item.sizeIntact) {
			BMessage target;
			BPrivate::UnflattenReport report;
			ASSERT_NE(BPrivate::unflatten_message(item.file.Bytes().data(),
						  item.file.Bytes().size(), &target, &report),
				B_OK);
			EXPECT_EQ(match[1].str(), std::to_string(report.errorOffset));
			ASSERT_NE(report.reason, nullptr);
			EXPECT_EQ(match[2].str(), report.reason);
		}

		for (const std::vector<std::string>& command :
			std::vector<std::vector<std::string>>{{"show", path}, {"show", "--json", path},
				{"get", path, "types"}}) {
			RunResult result = RunTool(command);
			EXPECT_EQ(result.exitCode, 1) << command[0] << "\n" << Describe(result);
			EXPECT_EQ(result.output, "");
			EXPECT_NE(result.errors.find(path + ": not a readable message (offset "),
				std::string::npos)
				<< result.errors;
		}
		for (const std::vector<std::string>& command :
			std::vector<std::vector<std::string>>{{"set", path, "types", "--string", "x"},
				{"remove", path, "types"}}) {
			RunResult result = RunTool(command);
			EXPECT_EQ(result.exitCode, 1) << command[0] << "\n" << Describe(result);
			EXPECT_NE(result.errors.find("left unchanged"), std::string::npos) << result.errors;
			EXPECT_EQ(ReadFileBytes(path), item.file.Bytes()) << command[0];
		}
		EXPECT_EQ(DirectoryEntries(fDirectory.Path()), (std::vector<std::string>{"app.settings"}));
	}
}

TEST_F(VornSettingsTest, FilesThatHoldNoMessageAreNeverOverwritten)
{
	const std::vector<std::vector<unsigned char>> contents = {
		{'h', 'e', 'l', 'l', 'o', '\n'},
		{0x31, 0x42, 0x4F, 0x46},
		std::vector<unsigned char>(100, 0xFF),
	};
	for (const std::vector<unsigned char>& bytes : contents) {
		std::string path = WriteBytes(bytes);
		for (const std::vector<std::string>& command :
			std::vector<std::vector<std::string>>{{"set", path, "x", "--int32", "1"},
				{"remove", path, "x"}}) {
			RunResult result = RunTool(command);
			EXPECT_EQ(result.exitCode, 1) << Describe(result);
			EXPECT_EQ(ReadFileBytes(path), bytes);
		}
	}
}

TEST_F(VornSettingsTest, EmptyFileIsNoMessageButSetFillsIt)
{
	std::string path = WriteBytes({});

	RunResult check = RunTool({"check", path});
	EXPECT_EQ(check.exitCode, 1);
	EXPECT_EQ(check.errors, "vorn-settings: " + path + ": offset 0: file is empty\n");

	// An empty file has nothing to lose, so set starts a new message in it, while check still
	// calls it unreadable.
	Set(path, "volume", "--float", "0.8");
	JsonValue message = ShowJson(path);
	EXPECT_EQ(FieldNames(message), (std::vector<std::string>{"volume"}));
	EXPECT_EQ(ValueTexts(FieldOf(message, "volume")), (std::vector<std::string>{"0.8"}));
}

TEST_F(VornSettingsTest, MissingFileIsReportedByEveryCommandThatReads)
{
	std::string path = fDirectory.File("missing.settings");
	// set is not in the list because it creates a missing file.
	const std::vector<std::vector<std::string>> commands = {
		{"show", path},
		{"show", "--json", path},
		{"get", path, "x"},
		{"check", path},
		{"remove", path, "x"},
	};
	for (const std::vector<std::string>& command : commands) {
		SCOPED_TRACE(command[0]);
		RunResult result = RunTool(command);
		EXPECT_EQ(result.exitCode, 1) << Describe(result);
		EXPECT_EQ(result.output, "");
		EXPECT_EQ(result.errors, "vorn-settings: " + path + ": No such file or directory\n");
	}
	// A failed command, remove among them, must not leave a new file behind.
	EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(VornSettingsTest, DirectoriesFifosAndHugeFilesAreRefused)
{
	std::string fifo = fDirectory.File("fifo");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
	std::string huge = fDirectory.File("huge.settings");
	{
		std::vector<unsigned char> header = Fixture("old-little-endian.settings");
		WriteFileBytes(huge, header);
		// Sparse: the size is there without the disk space.
		ASSERT_EQ(truncate(huge.c_str(), off_t(64) * 1024 * 1024 + 1), 0);
	}
	struct Case {
		std::string path;
		std::string reason;
	};
	const Case cases[] = {
		{fDirectory.Path(), "Is a directory"},
		{fifo, "not a regular file"},
		{huge, "file is larger than 64 MiB"},
	};
	for (const Case& item : cases) {
		SCOPED_TRACE(item.path);
		for (const std::vector<std::string>& command :
			std::vector<std::vector<std::string>>{{"show", item.path}, {"check", item.path},
				{"set", item.path, "x", "--bool", "true"}}) {
			RunResult result = RunTool(command);
			EXPECT_EQ(result.exitCode, 1) << command[0] << "\n" << Describe(result);
			EXPECT_NE(result.errors.find("vorn-settings: " + item.path + ": " + item.reason),
				std::string::npos)
				<< result.errors;
		}
	}
	struct stat status;
	ASSERT_EQ(stat(huge.c_str(), &status), 0);
	EXPECT_EQ(status.st_size, off_t(64) * 1024 * 1024 + 1);
}

// --- get ---

TEST_F(VornSettingsTest, GetPrintsOneValueBare)
{
	std::string numbers = Copy("old-big-endian.settings", "numbers.settings");
	std::string nested = Copy("nested-unknown.settings", "nested.settings");
	struct Case {
		std::string path;
		std::vector<std::string> arguments;
		std::string output;
	};
	// Without an index the first value is printed: "offsets" gives 1, and index 2 gives 300 out of
	// 1, -2, 300. Strings come as their raw bytes without quotes or escapes, so the empty one
	// gives a bare newline. A message is printed as show lays it out, starting at the left margin.
	const Case cases[] = {
		{numbers, {"types"}, "application/zip\n"},
		{numbers, {"count"}, "1234567\n"},
		{numbers, {"scale"}, "1.5\n"},
		{numbers, {"offsets"}, "1\n"},
		{numbers, {"offsets", "2"}, "300\n"},
		{numbers, {"id"}, "-9007199254740993\n"},
		{numbers, {"flag"}, "true\n"},
		{numbers, {"ratio"}, "0.1\n"},
		{numbers, {"where"}, "1.5 -2\n"},
		{nested, {"opaque", "1"}, "01020304\n"},
		{nested, {"color"}, "255 128 0 255\n"},
		{nested, {"nan", "2"}, "-Infinity\n"},
		{nested, {"bytes"}, "caf\xc3\xa9 \xff\x01\n"},
		{nested, {"empty"}, "\n"},
		{nested, {"window"},
			"what: 'wind' (0x77696e64)\n"
			"fields: 3\n"
			"  frame (B_RECT_TYPE): (left 10, top 20, right 300, bottom 200)\n"
			"  title (B_STRING_TYPE): \"Main \\\"window\\\"\\n\"\n"
			"  inner (B_MESSAGE_TYPE):\n"
			"    what: 'innr' (0x696e6e72)\n"
			"    fields: 1\n"
			"      depth (B_INT32_TYPE): 2\n"},
	};
	for (const Case& item : cases) {
		SCOPED_TRACE(item.arguments[0]);
		std::vector<std::string> arguments = {"get", item.path};
		arguments.insert(arguments.end(), item.arguments.begin(), item.arguments.end());
		RunResult result = RunTool(arguments);
		EXPECT_EQ(result.exitCode, 0) << Describe(result);
		EXPECT_EQ(result.output, item.output);
		EXPECT_EQ(result.errors, "");
	}
}

// --- values of another size than their type's ---

TEST_F(VornSettingsTest, ShowGivesValuesOfAnotherSizeThanTheirTypeInHexWithTheirSize)
{
	// One text for three files: the same message in the three forms must print the same fields,
	// and only the two lines before them differ. A value of 48 bytes is not the 8 of a double, so
	// it comes in hex with its size, while scale in the same type has the right size and is
	// printed as a number.
	const std::string kBody
		= "what: 'shap' (0x73686170)\n"
		  "fields: 7\n"
		  "  name (B_STRING_TYPE): \"arrow\"\n"
		  "  transformation (B_DOUBLE_TYPE): 48 bytes\n"
		  "    000000000000f03f00000000000000000000000000000000000000000000f03f\n"
		  "    000000000000254000000000000034c0\n"
		  "  scale (B_DOUBLE_TYPE): 0.25\n"
		  "  cache matrix (B_DOUBLE_TYPE), 2 values:\n"
		  "    [0] 48 bytes\n"
		  "      0000000000000040000000000000000000000000000000000000000000000040\n"
		  "      00000000000000000000000000000000\n"
		  "    [1] 48 bytes\n"
		  "      000000000000e03f00000000000000000000000000000000000000000000e03f\n"
		  "      00000000000008400000000000001040\n"
		  "  flags (B_INT32_TYPE): 7\n"
		  "  outline (B_POINT_TYPE): 16 bytes\n"
		  "    0000803f000000400000404000008040\n"
		  "  short (B_DOUBLE_TYPE): 4 bytes\n"
		  "    01020304\n";
	// In the order of matrix_settings::kFiles, since the loop uses one index for both.
	const char* const kHeads[] = {
		"form: old little-endian\nsize: 320 bytes\n",
		"form: old big-endian\nsize: 320 bytes\n",
		"form: native\nsize: 485 bytes\n",
	};
	for (size_t i = 0; i < std::size(matrix_settings::kFiles); i++) {
		SCOPED_TRACE(matrix_settings::kFiles[i]);
		RunResult result = RunTool({"show", Copy(matrix_settings::kFiles[i])});
		EXPECT_EQ(result.exitCode, 0) << Describe(result);
		EXPECT_EQ(result.errors, "");
		EXPECT_EQ(result.output, kHeads[i] + kBody);
	}
}

TEST_F(VornSettingsTest, GetAndSetLeaveValuesOfAnotherSizeThanTheirTypeAsTheyAre)
{
	std::vector<unsigned char> written = Fixture(matrix_settings::kWrittenForm);
	for (const char* file : matrix_settings::kFiles) {
		SCOPED_TRACE(file);
		std::string path = Copy(file);
		std::vector<unsigned char> original = ReadFileBytes(path);

		RunResult result = RunTool({"get", path, "cache matrix", "1"});
		EXPECT_EQ(result.exitCode, 0) << Describe(result);
		EXPECT_EQ(result.output,
			"000000000000e03f00000000000000000000000000000000000000000000e03f"
			"00000000000008400000000000001040\n");

		// One double cannot stand for six.
		result = RunTool({"set", path, "transformation", "--double", "2"});
		EXPECT_EQ(result.exitCode, 1) << Describe(result);
		EXPECT_EQ(result.errors,
			"vorn-settings: " + path
				+ ": field \"transformation\" holds "
				  "values of 48 bytes, not of the 8 of B_DOUBLE_TYPE; left unchanged\n");
		EXPECT_EQ(ReadFileBytes(path), original);

		// Setting another field writes every one of them back byte for byte.
		Set(path, "flags", "--int32", "7");
		std::vector<unsigned char> bytes = ReadFileBytes(path);
		EXPECT_EQ(bytes, written);
		BMessage message;
		ASSERT_EQ(message.Unflatten(reinterpret_cast<const char*>(bytes.data()),
					  ssize_t(bytes.size())),
			B_OK);
		matrix_settings::ExpectMatrixMessage(message);

		Set(path, "flags", "--int32", "8");
		int32 flags = 0;
		bytes = ReadFileBytes(path);
		ASSERT_EQ(message.Unflatten(reinterpret_cast<const char*>(bytes.data()),
					  ssize_t(bytes.size())),
			B_OK);
		EXPECT_EQ(message.FindInt32("flags", &flags), B_OK);
		EXPECT_EQ(flags, 8);
		ASSERT_EQ(bytes.size(), written.size());
		size_t differing = 0;
		for (size_t i = 0; i < bytes.size(); i++)
			differing += bytes[i] != written[i] ? 1 : 0;
		EXPECT_EQ(differing, 1u) << "only the low byte of flags changes";
	}
}

TEST_F(VornSettingsTest, GetReportsMissingFieldsAndIndexes)
{
	std::string path = Copy("old-little-endian-numbers.settings");
	struct Case {
		std::vector<std::string> arguments;
		std::string error;
	};
	// The message counts the values, with "value" for one and "values" for three. Indexes start at
	// 0, so 3 is the first one past the end of three values.
	const Case cases[] = {
		{{"nothing"}, "no field \"nothing\""},
		{{"offsets", "3"}, "field \"offsets\" has 3 values, none at index 3"},
		{{"count", "1"}, "field \"count\" has 1 value, none at index 1"},
	};
	for (const Case& item : cases) {
		std::vector<std::string> arguments = {"get", path};
		arguments.insert(arguments.end(), item.arguments.begin(), item.arguments.end());
		RunResult result = RunTool(arguments);
		EXPECT_EQ(result.exitCode, 1) << Describe(result);
		EXPECT_EQ(result.output, "");
		EXPECT_EQ(result.errors, "vorn-settings: " + path + ": " + item.error + "\n");
	}
}

// --- set and remove ---

TEST_F(VornSettingsTest, SetThenShowJsonHoldsEveryFieldAndValue)
{
	std::string path = Copy("old-little-endian-numbers.settings");
	JsonValue before = ShowJson(path);

	// The first five calls change fields the file has, the rest add new ones; the two kinds are
	// mixed in one file to check the order afterwards.
	Set(path, "count", "--int32", "-42");
	Set(path, "scale", "--float", "0.1");
	Set(path, "flag", "--bool", "false");
	Set(path, "ratio", "--double", "2.5");
	Set(path, "types", "--string", "text/plain");
	Set(path, "last text", "--string", "tab\there \"quoted\" \\ caf\xc3\xa9");
	Set(path, "enabled", "--bool", "true");
	Set(path, "limit", "--int32", "2147483647");
	// This rounds to the negative float nearest to zero, which a conversion that drops very small
	// numbers would turn into -0.
	Set(path, "gain", "--float", "-1e-45");
	// Needs all its 17 digits: with fewer it would read back as the neighbouring 0.3.
	Set(path, "precise", "--double", "0.30000000000000004");

	JsonValue after = ShowJson(path);
	EXPECT_EQ(after["form"].text, "old little-endian");
	EXPECT_EQ(after["what"].text, "pref");
	// A changed field keeps its place, and new ones follow at the end in the order they were
	// added.
	EXPECT_EQ(FieldNames(after),
		(std::vector<std::string>{"types", "count", "scale", "offsets", "id", "flag", "ratio",
			"where", "last text", "enabled", "limit", "gain", "precise"}));

	struct Expected {
		const char* name;
		const char* type;
		std::vector<std::string> values;
	};
	const Expected expected[] = {
		{"types", "CSTR", {"text/plain"}},
		{"count", "LONG", {"-42"}},
		{"scale", "FLOT", {"0.1"}},
		{"flag", "BOOL", {"false"}},
		{"ratio", "DBLE", {"2.5"}},
		{"last text", "CSTR", {"tab\there \"quoted\" \\ caf\xc3\xa9"}},
		{"enabled", "BOOL", {"true"}},
		{"limit", "LONG", {"2147483647"}},
		{"gain", "FLOT", {"-1e-45"}},
		{"precise", "DBLE", {"0.30000000000000004"}},
	};
	for (const Expected& field : expected) {
		SCOPED_TRACE(field.name);
		EXPECT_EQ(FieldOf(after, field.name)["type"].text, field.type);
		EXPECT_EQ(ValueTexts(FieldOf(after, field.name)), field.values);
	}
	// Equal texts do not show whether true or 1 was printed bare or as a string, so the JSON types
	// are checked too.
	EXPECT_EQ(FieldOf(after, "flag")["values"][0].type, JsonValue::kBool);
	EXPECT_EQ(FieldOf(after, "limit")["values"][0].type, JsonValue::kNumber);

	// The fields not set are as they were.
	for (const char* name : {"offsets", "id", "where"}) {
		SCOPED_TRACE(name);
		EXPECT_EQ(FieldOf(after, name)["type"].text, FieldOf(before, name)["type"].text);
		EXPECT_EQ(ValueTexts(FieldOf(after, name)), ValueTexts(FieldOf(before, name)));
	}
	// A point has no text for ValueTexts to compare, so one part is looked at by name.
	EXPECT_EQ(FieldOf(after, "where")["values"][0]["x"].text, "1.5");

	// The ten updates must leave no temporary file behind.
	EXPECT_EQ(DirectoryEntries(fDirectory.Path()), (std::vector<std::string>{"app.settings"}));
}

TEST_F(VornSettingsTest, SetWritesRealsThatReadBackExactly)
{
	std::string path = fDirectory.File("reals.settings");
	struct Case {
		const char* option;
		const char* given;
		const char* shown;
		bool isNumber;
	};
	const Case cases[] = {
		{"--float", "0.1", "0.1", true},
		{"--float", "3.4028235e38", "3.4028235e+38", true},
		{"--float", "1e-45", "1e-45", true},
		{"--float", "16777217", "16777216", true},
		{"--float", "-0", "-0", true},
		{"--float", "+2.5", "2.5", true},
		{"--float", "NaN", "NaN", false},
		{"--float", "-inf", "-Infinity", false},
		{"--float", "Infinity", "Infinity", false},
		{"--double", "0.1", "0.1", true},
		{"--double", "1.7976931348623157e308", "1.7976931348623157e+308", true},
		{"--double", "5e-324", "5e-324", true},
		{"--double", "123456789012345680", "123456789012345680", true},
	};
	for (const Case& item : cases) {
		SCOPED_TRACE(std::string(item.option) + " " + item.given);
		std::filesystem::remove(path);
		Set(path, "value", item.option, item.given);

		JsonValue message = ShowJson(path);
		const JsonValue& value = FieldOf(message, "value")["values"][0];
		EXPECT_EQ(value.text, item.shown);
		EXPECT_EQ(value.type, item.isNumber ? JsonValue::kNumber : JsonValue::kString);

		RunResult get = RunTool({"get", path, "value"});
		EXPECT_EQ(get.output, std::string(item.shown) + "\n");
	}

	// The printed text reads back as the very value stored.
	BMessage message;
	std::vector<unsigned char> bytes;
	std::filesystem::remove(path);
	for (const char* given : {"0.1", "0.3", "1e-40", "123.456"}) {
		Set(path, "value", "--float", given);
		bytes = ReadFileBytes(path);
		ASSERT_EQ(message.Unflatten(reinterpret_cast<const char*>(bytes.data()),
					  ssize_t(bytes.size())),
			B_OK);
		float stored = 0;
		ASSERT_EQ(message.FindFloat("value", &stored), B_OK);
		std::string shown = FieldOf(ShowJson(path), "value")["values"][0].text;
		EXPECT_EQ(std::strtof(shown.c_str(), nullptr), stored) << given << " shown as " << shown;
	}
}

TEST_F(VornSettingsTest, SetReplacesOnlyTheFirstValue)
{
	std::string path = Copy("native-nested.settings");

	// The field has three values and no index is given, so only the first changes and the other
	// two stay in place.
	Set(path, "sizes", "--int32", "7");
	Set(path, "name", "--string", "changed");

	JsonValue message = ShowJson(path);
	EXPECT_EQ(ValueTexts(FieldOf(message, "sizes")),
		(std::vector<std::string>{"7", "-1", "2147483647"}));
	EXPECT_EQ(ValueTexts(FieldOf(message, "name")), (std::vector<std::string>{"changed", ""}));
}

// A value's JSON as one line of text: a number or string as printed, parts as "name value".
std::string
JsonValueText(const JsonValue& value)
{
	// Differs from ValueTexts for objects: the members are joined by name, so a point becomes "x
	// 1.5 y -2" and a mistake in the order of its parts shows.
	if (value.type != JsonValue::kObject)
		return value.type == JsonValue::kBool ? (value.boolean ? "true" : "false") : value.text;
	std::string text;
	for (const std::string& name : value.MemberNames())
		text += (text.empty() ? "" : " ") + name + " " + value[name].text;
	return text;
}

TEST_F(VornSettingsTest, SetKnowsEveryModelledType)
{
	std::string path = fDirectory.File("types.settings");
	struct Case {
		const char* option;
		const char* given;
		const char* type;
		const char* shown;
		// The value's bytes as the message holds them, in hex.
		const char* bytes;
	};
	// Most integer types are tested at a limit of their range. The bytes are in little-endian
	// order: -32768 is 0x8000 and is stored as 00 80. A point holds two floats and a rectangle
	// four. A colour given with three parts gets alpha 255, and a string is stored with its
	// closing NUL.
	const Case cases[] = {
		{"--bool", "1", "BOOL", "true", "01"},
		{"--int8", "-128", "BYTE", "-128", "80"},
		{"--int8", "+127", "BYTE", "127", "7f"},
		{"--int16", "-32768", "SHRT", "-32768", "0080"},
		{"--int32", "-2147483648", "LONG", "-2147483648", "00000080"},
		{"--int64", "-9223372036854775808", "LLNG", "-9223372036854775808", "0000000000000080"},
		{"--int64", "9223372036854775807", "LLNG", "9223372036854775807", "ffffffffffffff7f"},
		{"--uint8", "255", "UBYT", "255", "ff"},
		{"--uint16", "65535", "USHT", "65535", "ffff"},
		{"--uint32", "4294967295", "ULNG", "4294967295", "ffffffff"},
		{"--uint64", "18446744073709551615", "ULLG", "18446744073709551615", "ffffffffffffffff"},
		{"--float", "0.5", "FLOT", "0.5", "0000003f"},
		{"--double", "-2", "DBLE", "-2", "00000000000000c0"},
		{"--point", "1.5,-2", "BPNT", "x 1.5 y -2", "0000c03f000000c0"},
		{"--point", " 0 , 3e2 ", "BPNT", "x 0 y 300", "0000000000009643"},
		{"--rect", "0,1.5,10,-0.5", "RECT", "left 0 top 1.5 right 10 bottom -0.5",
			"000000000000c03f00002041000000bf"},
		{"--colour", "10,20,30", "RGBC", "red 10 green 20 blue 30 alpha 255", "0a141eff"},
		{"--colour", "0,128,255,64", "RGBC", "red 0 green 128 blue 255 alpha 64", "0080ff40"},
		{"--color", "1,2,3,4", "RGBC", "red 1 green 2 blue 3 alpha 4", "01020304"},
		{"--string", "caf\xc3\xa9", "CSTR", "caf\xc3\xa9", "636166c3a900"},
	};
	for (const Case& item : cases) {
		SCOPED_TRACE(std::string(item.option) + " " + item.given);
		std::filesystem::remove(path);
		Set(path, "value", item.option, item.given);
		// Replacing the one value goes through the same conversion.
		Set(path, "value", item.option, item.given);

		JsonValue message = ShowJson(path);
		const JsonValue& field = FieldOf(message, "value");
		EXPECT_EQ(field["type"].text, item.type);
		ASSERT_EQ(field["values"].items.size(), 1u);
		EXPECT_EQ(JsonValueText(field["values"][0]), item.shown);

		std::vector<unsigned char> bytes = ReadFileBytes(path);
		BMessage stored;
		ASSERT_EQ(stored.Unflatten(reinterpret_cast<const char*>(bytes.data()),
					  ssize_t(bytes.size())),
			B_OK);
		const void* data = nullptr;
		ssize_t size = 0;
		type_code type = 0;
		// Builds the numeric code from the four letters, the first one highest: "LONG" becomes
		// 0x4C4F4E47. FindData needs the right type, so this also checks the type stored.
		for (char character : std::string(item.type))
			type = type << 8 | uint8(character);
		// data points into the message's own storage, so stored must not change while the bytes
		// are read.
		ASSERT_EQ(stored.FindData("value", type, 0, &data, &size), B_OK);
		static const char kDigits[] = "0123456789abcdef";
		std::string hex;
		for (ssize_t i = 0; i < size; i++) {
			hex += kDigits[static_cast<const uint8*>(data)[i] >> 4];
			hex += kDigits[static_cast<const uint8*>(data)[i] & 0x0F];
		}
		// Checks the stored bytes themselves, so a mistake made alike in writing and in showing
		// cannot hide.
		EXPECT_EQ(hex, item.bytes);
	}
}

TEST_F(VornSettingsTest, SetIndexReplacesOneValueAndAppendAddsOne)
{
	std::string path = fDirectory.File("values.settings");
	// The field starts as 1, and the appends make it 1, 2, 3. Replacing index 2 by 30 and index 0
	// by 10 then gives 10, 2, 30.
	Set(path, "sizes", "--int16", "1");
	for (const char* given : {"2", "3"}) {
		RunResult result = RunTool({"set", path, "sizes", "--append", "--int16", given});
		EXPECT_EQ(result.exitCode, 0) << Describe(result);
	}
	// The option stands before the field name here and after it in the next call; both orders must
	// work.
	RunResult result = RunTool({"set", path, "--index", "2", "sizes", "--int16", "30"});
	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	result = RunTool({"set", path, "sizes", "--index", "0", "--int16", "10"});
	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	// --append on a missing field adds it, of the type given.
	result = RunTool({"set", path, "names", "--append", "--string", "first"});
	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	result = RunTool({"set", path, "names", "--append", "--string", "second"});
	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	// The new string is longer than the old one, so the data behind it has to move.
	result = RunTool({"set", path, "names", "--index", "1", "--string", "2nd, longer"});
	EXPECT_EQ(result.exitCode, 0) << Describe(result);

	JsonValue message = ShowJson(path);
	EXPECT_EQ(ValueTexts(FieldOf(message, "sizes")), (std::vector<std::string>{"10", "2", "30"}));
	EXPECT_EQ(ValueTexts(FieldOf(message, "names")),
		(std::vector<std::string>{"first", "2nd, longer"}));

	std::vector<unsigned char> before = ReadFileBytes(path);
	struct Refusal {
		std::vector<std::string> arguments;
		std::string error;
	};
	// Index 3 is one past the last of three values, so an index never appends. An index on a
	// missing field does not create it either. The last two cases ask for a possible place but
	// with another type, so the type must be the reason given.
	const Refusal refusals[] = {
		{{"--index", "3", "sizes", "--int16", "4"},
			"field \"sizes\" has 3 values, so no value 3; left unchanged (--append adds one)"},
		{{"--index", "2147483647", "names", "--string", "x"},
			"field \"names\" has 2 values, so no value 2147483647; left unchanged (--append "
			"adds one)"},
		{{"--index", "0", "missing", "--int16", "4"},
			"no field \"missing\" to set value 0 of; left unchanged (without --index, set adds "
			"the field)"},
		{{"--append", "sizes", "--int32", "4"},
			"field \"sizes\" holds B_INT16_TYPE values, not B_INT32_TYPE; left unchanged (to "
			"give it another type, 'vorn-settings remove' it first)"},
		{{"--index", "1", "names", "--int16", "4"},
			"field \"names\" holds B_STRING_TYPE values, not B_INT16_TYPE; left unchanged (to "
			"give it another type, 'vorn-settings remove' it first)"},
	};
	for (const Refusal& refusal : refusals) {
		std::vector<std::string> arguments = {"set", path};
		arguments.insert(arguments.end(), refusal.arguments.begin(), refusal.arguments.end());
		SCOPED_TRACE(refusal.arguments[0] + " " + refusal.arguments[1]);
		result = RunTool(arguments);
		EXPECT_EQ(result.exitCode, 1) << Describe(result);
		EXPECT_EQ(result.errors, "vorn-settings: " + path + ": " + refusal.error + "\n");
		// The bytes are taken after the successful edits, so each refusal is compared with the
		// same state.
		EXPECT_EQ(ReadFileBytes(path), before);
	}

	// One double cannot join six stored as one value.
	std::string matrix = Copy(matrix_settings::kFiles[0], "matrix.settings");
	std::vector<unsigned char> original = ReadFileBytes(matrix);
	result = RunTool({"set", matrix, "transformation", "--append", "--double", "2"});
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_EQ(result.errors,
		"vorn-settings: " + matrix
			+ ": field \"transformation\" holds "
			  "values of 48 bytes, not of the 8 of B_DOUBLE_TYPE; left unchanged\n");
	EXPECT_EQ(ReadFileBytes(matrix), original);
}

TEST_F(VornSettingsTest, SetWritesTheOldLittleEndianFormKeepingEverythingElse)
{
	// None of these equals what the program writes after the edit: two are in other forms, and the
	// third has nested and unknown fields that must pass through the rewrite.
	for (const char* fixture :
		{"old-big-endian.settings", "native-nested.settings", "nested-unknown.settings"}) {
		SCOPED_TRACE(fixture);
		std::string path = Copy(fixture);
		JsonValue before = ShowJson(path);

		Set(path, "added", "--int32", "5");

		std::vector<unsigned char> bytes = ReadFileBytes(path);
		ASSERT_GE(bytes.size(), 4u);
		// The first four bytes mark the old little-endian form, whatever form the file had before.
		EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4),
			(std::vector<unsigned char>{0x31, 0x42, 0x4F, 0x46}));
		JsonValue after = ShowJson(path);
		EXPECT_EQ(after["form"].text, "old little-endian");
		EXPECT_EQ(after["what"].text, before["what"].text);
		ASSERT_EQ(after["fields"].items.size(), before["fields"].items.size() + 1);

		// Every old field, nested and unknown ones included, prints exactly as before.
		RunResult original = RunTool({"show", "--json", Copy(fixture, "original.settings")});
		RunResult edited = RunTool({"show", "--json", path});
		// The line with the form comes before "what" and may rightly differ, so both texts are
		// compared from "what" on.
		std::string withoutForm = original.output.substr(original.output.find("\"what\""));
		std::string editedBody = edited.output.substr(edited.output.find("\"what\""));
		// The new field is the last one. The search includes the comma before it, so everything in
		// front of that point must equal the text of the unedited file.
		size_t addedAt = editedBody.find(",\n    {\n      \"name\": \"added\"");
		ASSERT_NE(addedAt, std::string::npos) << edited.output;
		EXPECT_EQ(editedBody.substr(0, addedAt), withoutForm.substr(0, addedAt));
		std::filesystem::remove(fDirectory.File("original.settings"));
	}
}

TEST_F(VornSettingsTest, SetRefusesAFieldOfAnotherType)
{
	std::string path = Copy("old-little-endian-numbers.settings");
	std::vector<unsigned char> before = ReadFileBytes(path);

	// count holds 32-bit integers. Changing its type would leave a program that looks for an
	// integer without a value, so set demands an explicit remove first.
	RunResult result = RunTool({"set", path, "count", "--float", "1.5"});

	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_EQ(result.errors,
		"vorn-settings: " + path
			+ ": field \"count\" holds B_INT32_TYPE "
			  "values, not B_FLOAT_TYPE; left unchanged (to give it another type, 'vorn-settings "
			  "remove' it first)\n");
	EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(VornSettingsTest, SetCreatesAMissingFileWithTheUsualMode)
{
	struct Case {
		int umask;
		mode_t mode;
	};
	// A new file gets 0666 without the bits of the umask: 022 leaves 0644, 027 leaves 0640 and 077
	// leaves 0600.
	for (const Case& item : {Case{022, 0644}, Case{027, 0640}, Case{077, 0600}}) {
		SCOPED_TRACE(item.umask);
		std::string path = fDirectory.File("new.settings");
		std::filesystem::remove(path);
		RunOptions options;
		// Passed to the child only; the test's own umask stays, so the files the test writes are
		// not affected.
		options.umask = item.umask;

		RunResult result = RunTool({"set", path, "launches", "--float", "1"}, options);

		EXPECT_EQ(result.exitCode, 0) << Describe(result);
		EXPECT_EQ(ModeOf(path), item.mode);
		JsonValue message = ShowJson(path);
		EXPECT_EQ(message["form"].text, "old little-endian");
		// A new message has the code 0, which is no four printable characters and therefore comes
		// as a number.
		EXPECT_EQ(message["what"].text, "0");
		EXPECT_EQ(message["what"].type, JsonValue::kNumber);
		EXPECT_EQ(FieldNames(message), (std::vector<std::string>{"launches"}));
		EXPECT_EQ(ValueTexts(FieldOf(message, "launches")), (std::vector<std::string>{"1"}));
	}
	EXPECT_EQ(DirectoryEntries(fDirectory.Path()), (std::vector<std::string>{"new.settings"}));
}

TEST_F(VornSettingsTest, SetAndRemoveKeepTheFilesModeAndOwner)
{
	// The modes include one without any write right, which root may still edit, and one with
	// execute rights, which a new file would not get by itself.
	for (mode_t mode : {0600, 0640, 0604, 0755, 0444}) {
		SCOPED_TRACE(mode);
		std::string path = Copy("old-little-endian.settings");
		ASSERT_EQ(chmod(path.c_str(), mode), 0);
		// Gives the file to another user than the one running the program. A file written anew
		// belongs to its writer, so the program has to hand it back.
		ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);

		Set(path, "x", "--int32", "1");
		EXPECT_EQ(ModeOf(path), mode);
		RunResult result = RunTool({"remove", path, "x"});
		EXPECT_EQ(result.exitCode, 0) << Describe(result);
		EXPECT_EQ(ModeOf(path), mode);

		struct stat status;
		ASSERT_EQ(stat(path.c_str(), &status), 0);
		EXPECT_EQ(status.st_uid, kNobody);
		EXPECT_EQ(status.st_gid, gid_t(kNobody));
		std::filesystem::remove(path);
	}
}

TEST_F(VornSettingsTest, SetThroughASymbolicLinkChangesTheFileItPointsTo)
{
	std::string target = Copy("old-little-endian.settings", "real.settings");
	std::string link = fDirectory.File("link.settings");
	// The target is relative and counts from the directory of the link, not from the one the
	// program runs in.
	ASSERT_EQ(symlink("real.settings", link.c_str()), 0);

	Set(link, "x", "--bool", "true");

	struct stat status;
	// lstat looks at the link itself. Renaming a new file over the link would have turned it into
	// a regular file and left the real one unchanged.
	ASSERT_EQ(lstat(link.c_str(), &status), 0);
	EXPECT_TRUE(S_ISLNK(status.st_mode));
	EXPECT_EQ(FieldNames(ShowJson(target)), (std::vector<std::string>{"types", "x"}));

	std::string dangling = fDirectory.File("dangling.settings");
	ASSERT_EQ(symlink("nowhere.settings", dangling.c_str()), 0);
	// The link exists but its target does not, so this is not the case of a missing file that set
	// creates: it must fail and make nothing at the other end.
	RunResult result = RunTool({"set", dangling, "x", "--bool", "true"});
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_FALSE(std::filesystem::exists(fDirectory.File("nowhere.settings")));
}

TEST_F(VornSettingsTest, SetInADirectoryItCannotWriteFailsAndChangesNothing)
{
	if (ToolForNobody().Path().empty())
		GTEST_SKIP() << ToolForNobody().Problem();
	// Tests run as root: the program runs as nobody in a root-owned directory.
	ASSERT_EQ(chmod(fDirectory.Path().c_str(), 0755), 0);
	std::string locked = fDirectory.File("locked");
	std::string open = fDirectory.File("open");
	// The modes are set apart from mkdir, which the umask narrows.
	ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
	ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
	ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
	ASSERT_EQ(chmod(open.c_str(), 0777), 0);
	std::string lockedFile = Copy("old-little-endian.settings", "locked/app.settings");
	std::string openFile = Copy("old-little-endian.settings", "open/app.settings");
	std::string readOnlyFile = Copy("old-little-endian.settings", "open/read-only.settings");
	ASSERT_EQ(chmod(lockedFile.c_str(), 0666), 0);
	ASSERT_EQ(chmod(openFile.c_str(), 0666), 0);
	ASSERT_EQ(chmod(readOnlyFile.c_str(), 0444), 0);
	std::vector<unsigned char> before = Fixture("old-little-endian.settings");
	RunOptions nobody;
	nobody.asNobody = true;

	// The file itself is writable, but a whole new file cannot be made beside it.
	RunResult result = RunTool({"set", lockedFile, "x", "--int32", "1"}, nobody);
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_EQ(result.errors.rfind("vorn-settings: " + lockedFile + ": cannot create a file in "
					  + locked + ": Permission denied",
				  0),
		0u)
		<< result.errors;
	EXPECT_EQ(ReadFileBytes(lockedFile), before);
	EXPECT_EQ(DirectoryEntries(locked), (std::vector<std::string>{"app.settings"}));

	result = RunTool({"remove", lockedFile, "types"}, nobody);
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_EQ(ReadFileBytes(lockedFile), before);

	result = RunTool({"set", fDirectory.File("locked/new.settings"), "x", "--int32", "1"}, nobody);
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_EQ(DirectoryEntries(locked), (std::vector<std::string>{"app.settings"}));

	// A file its mode keeps from being written stays as it is.
	result = RunTool({"set", readOnlyFile, "x", "--int32", "1"}, nobody);
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_EQ(result.errors, "vorn-settings: " + readOnlyFile + ": Permission denied\n");
	EXPECT_EQ(ReadFileBytes(readOnlyFile), before);

	// The same user can write where the directory lets it.
	result = RunTool({"set", openFile, "x", "--int32", "1"}, nobody);
	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	EXPECT_EQ(FieldNames(ShowJson(openFile)), (std::vector<std::string>{"types", "x"}));
	EXPECT_EQ(DirectoryEntries(open),
		(std::vector<std::string>{"app.settings", "read-only.settings"}));
}

TEST_F(VornSettingsTest, SetInAMissingDirectoryFails)
{
	std::string path = fDirectory.File("no/such/dir/app.settings");

	RunResult result = RunTool({"set", path, "x", "--int32", "1"});

	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_NE(result.errors.find("No such file or directory"), std::string::npos) << result.errors;
	EXPECT_FALSE(std::filesystem::exists(fDirectory.File("no")));
}

TEST_F(VornSettingsTest, RemoveDropsOneFieldAndKeepsTheRest)
{
	std::string path = Copy("nested-unknown.settings");

	RunResult result = RunTool({"remove", path, "opaque"});
	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	EXPECT_EQ(result.output + result.errors, "");

	JsonValue message = ShowJson(path);
	EXPECT_EQ(message["what"].text, "pref");
	EXPECT_EQ(FieldNames(message),
		(std::vector<std::string>{"window", "blob", "raw", "odd", "color", "big", "tiny", "wide",
			"nan", "bytes", "empty"}));
	// The nested messages must still be whole two levels down after the rewrite without the field.
	EXPECT_EQ(FieldOf(FieldOf(message, "window")["values"][0], "inner")["values"][0]["what"].text,
		"innr");

	std::vector<unsigned char> before = ReadFileBytes(path);
	// The field is gone, so the same command now fails, and it must not rewrite the file for
	// nothing.
	result = RunTool({"remove", path, "opaque"});
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_EQ(result.errors, "vorn-settings: " + path + ": no field \"opaque\"\n");
	EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(VornSettingsTest, StringsAndNamesOfAnyBytesSurviveTheRoundTrip)
{
	std::string path = fDirectory.File("bytes.settings");
	// Holds what the text output would escape: quotes, a backslash, white space, control
	// characters and a two-byte UTF-8 character. The spaces after the hex escapes also end them,
	// as C++ would read on into any hex digits that follow.
	const std::string text = "quote\" back\\ tab\t newline\n control\x01 del\x7f caf\xc3\xa9";

	Set(path, "text", "--string", text);
	// A lone e9 is no valid UTF-8, so the string is stored as given but comes back from the JSON
	// in hex.
	Set(path, "latin", "--string", "caf\xe9");
	Set(path, "name\x02with control", "--string", "");
	// Options first and "--" before the rest: a field may be named like an option.
	RunResult result = RunTool({"set", "--string", "--int32", "--", path, "--help"});
	EXPECT_EQ(result.exitCode, 0) << Describe(result);

	JsonValue message = ShowJson(path);
	EXPECT_EQ(FieldNames(message),
		(std::vector<std::string>{"text", "latin", "name\x02with control", "--help"}));
	EXPECT_EQ(ValueTexts(FieldOf(message, "text")), (std::vector<std::string>{text}));
	EXPECT_EQ(FieldOf(message, "latin")["values"][0]["hex"].text, "636166e9");
	EXPECT_EQ(ValueTexts(FieldOf(message, "--help")), (std::vector<std::string>{"--int32"}));

	RunResult get = RunTool({"get", path, "text"});
	// get prints the stored bytes unchanged, so the text with its inner newline comes back
	// exactly, with one newline added.
	EXPECT_EQ(get.output, text + "\n");
}

// --- the command line ---

TEST_F(VornSettingsTest, UsageErrorsExitWithTwoAndTouchNothing)
{
	std::string path = Copy("old-little-endian.settings");
	std::vector<unsigned char> before = ReadFileBytes(path);
	std::string missing = fDirectory.File("missing.settings");
	const std::vector<std::vector<std::string>> cases = {
		{},
		{"frob"},
		{"--frob"},
		{"help", "frob"},
		{"show"},
		{"show", path, path},
		{"show", "--yaml", path},
		{"check"},
		{"check", path, path},
		{"get", path},
		{"get", path, "types", "x"},
		{"get", path, "types", "-1"},
		{"get", path, "types", "99999999999"},
		{"get", path, "types", "0", "1"},
		{"get", path, ""},
		{"set", path, "x"},
		{"set", missing, "x"},
		{"set", path, "x", "--int32"},
		{"set", path, "x", "--int32", "12x"},
		{"set", path, "x", "--int32", "2147483648"},
		{"set", path, "x", "--int32", "1.5"},
		{"set", path, "x", "--int32", ""},
		{"set", path, "x", "--bool", "maybe"},
		{"set", path, "x", "--float", "1e39"},
		{"set", path, "x", "--float", "0.5 "},
		{"set", path, "x", "--double", "1e400"},
		{"set", path, "x", "--int32", "1", "--string", "x"},
		{"set", path, "x", "--int128", "1"},
		{"set", path, "x", "--int8", "128"},
		{"set", path, "x", "--int16", "-32769"},
		{"set", path, "x", "--int64", "9223372036854775808"},
		{"set", path, "x", "--uint8", "256"},
		{"set", path, "x", "--uint16", "-1"},
		{"set", path, "x", "--uint32", "4294967296"},
		{"set", path, "x", "--uint64", "-0"},
		{"set", path, "x", "--point", "1"},
		{"set", path, "x", "--point", "1,2,3"},
		{"set", path, "x", "--point", "1,,2"},
		{"set", path, "x", "--rect", "1,2,3"},
		{"set", path, "x", "--colour", "256,0,0"},
		{"set", path, "x", "--colour", "1,2"},
		{"set", path, "x", "--colour", "1,2,3,4,5"},
		{"set", path, "x", "--index"},
		{"set", path, "x", "--index", "x", "--int32", "1"},
		{"set", path, "x", "--index", "-1", "--int32", "1"},
		{"set", path, "x", "--index", "0", "--append", "--int32", "1"},
		{"set", path, "x", "--append"},
		{"set", path, "x", "--append=1", "--int32", "1"},
		{"set", path, "x", "--int32=12x"},
		{"set", path, "x", "--int33=1"},
		{"show", "--json=yes", path},
		{"set", path, "", "--string", "x"},
		{"set", path, std::string(256, 'n'), "--string", "x"},
		{"set", missing, "x", "y", "--string", "x"},
		{"set", path, "types", "a", "b"},
		{"set", path, "types", "--append"},
		{"remove", path},
		{"remove", path, "types", "more"},
	};
	for (const std::vector<std::string>& arguments : cases) {
		std::string line;
		for (const std::string& argument : arguments)
			line += argument + " ";
		SCOPED_TRACE(line);
		RunResult result = RunTool(arguments);
		EXPECT_EQ(result.exitCode, 2) << Describe(result);
		EXPECT_EQ(result.output, "");
		EXPECT_EQ(result.errors.rfind("vorn-settings", 0), 0u) << result.errors;
		EXPECT_NE(result.errors.find("--help"), std::string::npos) << result.errors;
	}
	EXPECT_EQ(ReadFileBytes(path), before);
	EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(VornSettingsTest, OptionValuesAndFileNamesMayStartWithADash)
{
	// Makes a file whose name is also an option. The runs below start in its directory, so the
	// bare name is passed and not a path that starts with a slash.
	Copy("old-little-endian.settings", "--json");
	RunOptions inDirectory;
	inDirectory.directory = fDirectory.Path();

	// Everything after "--" is a name, so no type was given, and the file called --json is not
	// touched.
	RunResult result = RunTool({"set", "--", "--json", "offset"}, inDirectory);
	EXPECT_EQ(result.exitCode, 2) << "a type is still needed\n" << Describe(result);
	// -5 follows an option that takes a value, so it is read as that value and not as an option.
	result = RunTool({"set", "--int32", "-5", "--", "--json", "offset"}, inDirectory);
	EXPECT_EQ(result.exitCode, 0) << Describe(result);

	result = RunTool({"show", "--", "--json"}, inDirectory);
	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	EXPECT_NE(result.output.find("  offset (B_INT32_TYPE): -5\n"), std::string::npos)
		<< result.output;
	result = RunTool({"get", "--", "--json", "offset"}, inDirectory);
	EXPECT_EQ(result.output, "-5\n");
	// The type comes after "--" here, so it counts as two names too many.
	result = RunTool({"set", "--", "--json", "offset", "--int32", "-6"}, inDirectory);
	EXPECT_EQ(result.exitCode, 2) << "options end at --\n" << Describe(result);
}

// A value given without its type takes the type of the field it sets; with no such field, or one
// of a type set cannot write, nothing is written and the message says why.
TEST_F(VornSettingsTest, SetWithoutATypeTakesTheFieldsType)
{
	std::string path = fDirectory.File("app.settings");
	const std::vector<std::pair<std::string, std::string>> fields
		= {{"--int32", "7"}, {"--float", "0.5"}, {"--string", "dark"}, {"--bool", "true"},
			{"--point", "1,2"}, {"--colour", "1,2,3"}, {"--uint8", "200"}};
	for (size_t i = 0; i < fields.size(); i++) {
		ASSERT_EQ(RunTool(
					  {"set", path, "field" + std::to_string(i), fields[i].first, fields[i].second})
					  .exitCode,
			0);
	}
	const std::vector<std::pair<std::string, std::string>> cases
		= {{"-8", "-8\n"}, {"2.25", "2.25\n"}, {"light", "light\n"}, {"false", "false\n"},
			{"3,4", "3 4\n"}, {"4,5,6,7", "4 5 6 7\n"}, {"255", "255\n"}};
	for (size_t i = 0; i < cases.size(); i++) {
		std::string name = "field" + std::to_string(i);
		SCOPED_TRACE(name);
		RunResult result = RunTool({"set", path, name, cases[i].first});
		EXPECT_EQ(result.exitCode, 0) << Describe(result);
		EXPECT_EQ(RunTool({"get", path, name}).output, cases[i].second);
	}
	RunResult appended = RunTool({"set", path, "field0", "--append", "9"});
	EXPECT_EQ(appended.exitCode, 0) << Describe(appended);
	EXPECT_EQ(RunTool({"get", path, "field0", "1"}).output, "9\n");

	std::vector<unsigned char> before = ReadFileBytes(path);
	RunResult result = RunTool({"set", path, "level", "5"});
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_EQ(result.errors.rfind("vorn-settings: " + path
					  + ": no field \"level\" to take the "
						"value's type from; left unchanged (give the type: --bool, ",
				  0),
		0u)
		<< result.errors;
	result = RunTool({"set", path, "field0", "high"});
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_EQ(result.errors.rfind("vorn-settings: " + path
					  + ": field \"field0\" holds "
						"B_INT32_TYPE values: 'high' is not a value for --int32",
				  0),
		0u)
		<< result.errors;
	EXPECT_EQ(ReadFileBytes(path), before);

	// A field of a type set cannot write is left alone; a missing file is not made.
	std::string raw = Copy("old-little-endian-numbers.settings", "raw.settings");
	BMessage message;
	message.AddData("blob", B_RAW_TYPE, "xy", 2, false);
	std::vector<unsigned char> bytes(size_t(message.FlattenedSize()));
	ASSERT_EQ(message.Flatten(reinterpret_cast<char*>(bytes.data()), ssize_t(bytes.size())), B_OK);
	WriteFileBytes(raw, bytes);
	result = RunTool({"set", raw, "blob", "5"});
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_EQ(result.errors,
		"vorn-settings: " + raw
			+ ": field \"blob\" holds B_RAW_TYPE values, "
			  "which set cannot write; left unchanged\n");
	EXPECT_EQ(ReadFileBytes(raw), bytes);
	std::string missing = fDirectory.File("missing.settings");
	EXPECT_EQ(RunTool({"set", missing, "level", "5"}).exitCode, 1);
	EXPECT_EQ(RunTool({"set", missing, "level", "--index", "0", "--int32", "5"}).exitCode, 1);
	EXPECT_FALSE(std::filesystem::exists(missing)) << "a failed set leaves no file behind";
}

// An option's value may follow an "=" in the same argument, as in other tools of the kind.
TEST_F(VornSettingsTest, OptionValuesMayFollowAnEqualsSign)
{
	std::string path = Copy("old-little-endian.settings");
	const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
		{{"set", path, "level", "--float=0.5"}, "0.5\n"},
		{{"set", path, "level", "--index=0", "--float=-2.5e3"}, "-2500\n"},
		{{"set", path, "name", "--string="}, "\n"},
		{{"set", path, "name", "--string=a=b"}, "a=b\n"},
		{{"set", path, "where", "--point=1,2"}, "1 2\n"},
	};
	for (const auto& [arguments, value] : cases) {
		SCOPED_TRACE(arguments.back());
		RunResult result = RunTool(arguments);
		EXPECT_EQ(result.exitCode, 0) << Describe(result);
		EXPECT_EQ(RunTool({"get", path, arguments[2]}).output, value);
	}
}

TEST_F(VornSettingsTest, HelpIsGivenForTheToolAndEachCommand)
{
	RunResult tool = RunTool({"--help"});
	EXPECT_EQ(tool.exitCode, 0);
	EXPECT_EQ(tool.errors, "");
	for (const char* command : {"show", "get", "set", "remove", "check"}) {
		EXPECT_NE(tool.output.find(std::string("\n  ") + command + " "), std::string::npos)
			<< command;
	}
	EXPECT_EQ(RunTool({"-h"}).output, tool.output);
	EXPECT_EQ(RunTool({"help"}).output, tool.output);

	for (const char* command : {"show", "get", "set", "remove", "check"}) {
		SCOPED_TRACE(command);
		std::string usage = std::string("Usage: vorn-settings ") + command + " ";
		for (const std::vector<std::string>& arguments :
			std::vector<std::vector<std::string>>{{command, "--help"}, {command, "-h"},
				{"help", command}, {command, "some.settings", "--help"}}) {
			RunResult result = RunTool(arguments);
			EXPECT_EQ(result.exitCode, 0) << Describe(result);
			EXPECT_EQ(result.output.rfind(usage, 0), 0u) << result.output;
			EXPECT_EQ(result.errors, "");
		}
	}
	EXPECT_NE(RunTool({"set", "--help"}).output.find("old little-endian form"), std::string::npos);

	RunResult version = RunTool({"--version"});
	EXPECT_EQ(version.exitCode, 0);
	EXPECT_EQ(version.output.rfind("vorn-settings ", 0), 0u);
}

// set's help and its complaint about a missing type name the options of the table of value
// types, each once, in the table's order.
TEST_F(VornSettingsTest, SetNamesTheOptionOfEveryTypeOfTheTable)
{
	std::string help = RunTool({"set", "--help"}).output;
	RunResult missing = RunTool({"set", fDirectory.File("x.settings"), "v"});
	EXPECT_EQ(missing.exitCode, 2);
	size_t helpAt = 0;
	size_t missingAt = 0;
	for (const BPrivate::ValueType& type : BPrivate::kValueTypes) {
		if (type.option.name == nullptr)
			continue;
		SCOPED_TRACE(type.option.name);
		std::string option = type.option.name;
		helpAt = help.find("\n  " + option + " " + type.option.argument, helpAt);
		EXPECT_NE(helpAt, std::string::npos) << help;
		missingAt = missing.errors.find(" " + option, missingAt);
		EXPECT_NE(missingAt, std::string::npos) << missing.errors;
	}
}

TEST_F(VornSettingsTest, OutputThatCannotBeWrittenIsAFailure)
{
	RunOptions broken;
	broken.brokenOutput = true;

	RunResult result = RunTool({"show", Copy("nested-unknown.settings")}, broken);

	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	// The read itself succeeds, so without this check a full disk behind a redirection could pass
	// for success.
	EXPECT_EQ(result.errors.rfind("vorn-settings: standard output: ", 0), 0u) << result.errors;
}

// set and remove take the lock that MSave's calls hold: while another program holds it they
// wait, give up after the limit and change nothing; once it is let go they go through.
TEST_F(VornSettingsTest, SetRemoveAndLoadWaitForTheFilesLock)
{
	std::string path = Copy("old-little-endian.settings");
	std::vector<unsigned char> before = ReadFileBytes(path);
	int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	ASSERT_GE(holder, 0);
	ASSERT_EQ(flock(holder, LOCK_EX), 0);

	std::string json = fDirectory.File("load.json");
	std::string text = R"({"what": 0, "fields": [{"name": "x", "type": "LONG", "values": [1]}]})";
	WriteFileBytes(json, std::vector<unsigned char>(text.begin(), text.end()));

	RunOptions shortWait;
	shortWait.lockTimeout = kShortLockTimeout;
	RunOptions loadOptions = shortWait;
	loadOptions.input = json;
	// All at once, so that the test waits out the limit once.
	auto removing = std::async(std::launch::async, [&] {
		return RunTool({"remove", path, "types"}, shortWait);
	});
	auto loading = std::async(std::launch::async, [&] {
		return RunTool({"load", path}, loadOptions);
	});
	RunResult set = RunTool({"set", path, "x", "--int32", "1"}, shortWait);
	RunResult remove = removing.get();
	RunResult load = loading.get();
	for (const RunResult& result : {set, remove, load}) {
		EXPECT_EQ(result.exitCode, 1) << Describe(result);
		EXPECT_NE(result.errors.find("another program kept the file locked for 0.2 seconds"),
			std::string::npos)
			<< result.errors;
	}
	EXPECT_EQ(ReadFileBytes(path), before);

	close(holder);
	RunResult result = RunTool({"set", path, "x", "--int32", "1"});
	EXPECT_EQ(result.exitCode, 0) << Describe(result);
	result = RunTool({"remove", path, "x"});
	EXPECT_EQ(result.exitCode, 0) << Describe(result);
}

// The commands that only read take the same lock, shared: while an update holds it they wait,
// and read what the update left, never the page it was writing; past the limit they fail. A
// file they may only read they still read.
TEST_F(VornSettingsTest, ReadingCommandsWaitForTheFilesLock)
{
	if (ToolForNobody().Path().empty())
		GTEST_SKIP() << ToolForNobody().Problem();
	std::string path = Copy("old-little-endian.settings");
	ASSERT_EQ(chmod(fDirectory.Path().c_str(), 0755), 0);
	ASSERT_EQ(chmod(path.c_str(), 0444), 0);
	int holder = open(path.c_str(), O_RDWR | O_CLOEXEC);
	ASSERT_GE(holder, 0);
	ASSERT_EQ(flock(holder, LOCK_EX), 0);
	// The update is half done: what a reader sees now is no message.
	std::vector<unsigned char> torn(64, 0xAB);
	ASSERT_EQ(pwrite(holder, torn.data(), torn.size(), 0), ssize_t(torn.size()));

	const std::vector<std::vector<std::string>> commands = {{"get", path, "written"},
		{"show", path}, {"list", path}, {"dump", path}, {"check", path}};
	RunOptions nobody;
	nobody.asNobody = true;
	std::vector<std::future<RunResult>> readers;
	for (const std::vector<std::string>& command : commands) {
		readers.push_back(std::async(std::launch::async,
			[&command, &nobody] { return RunTool(command, nobody); }));
	}
	// Each reader has the file open, and so waits for the lock.
	ASSERT_TRUE(WaitUntil([&] { return OpenDescriptorsOf(path) == int(1 + commands.size()); }))
		<< OpenDescriptorsOf(path) - 1 << " of " << commands.size() << " readers opened the file";
	BMessage message;
	message.AddInt32("written", 7);
	std::vector<unsigned char> bytes(size_t(message.FlattenedSize()));
	ASSERT_EQ(message.Flatten(reinterpret_cast<char*>(bytes.data()), ssize_t(bytes.size())), B_OK);
	ASSERT_EQ(ftruncate(holder, 0), 0);
	ASSERT_EQ(pwrite(holder, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
	ASSERT_EQ(flock(holder, LOCK_UN), 0);

	for (size_t i = 0; i < commands.size(); i++) {
		RunResult result = readers[i].get();
		SCOPED_TRACE(commands[i][0]);
		EXPECT_EQ(result.exitCode, 0) << Describe(result);
		EXPECT_EQ(result.errors, "");
		if (commands[i][0] != "check") {
			EXPECT_NE(result.output.find(i == 0 ? "7" : "written"), std::string::npos)
				<< result.output;
		}
	}

	// Held past the limit: the read fails, and says why.
	ASSERT_EQ(flock(holder, LOCK_EX), 0);
	nobody.lockTimeout = kShortLockTimeout;
	RunResult result = RunTool({"get", path, "written"}, nobody);
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_EQ(result.errors,
		"vorn-settings: " + path + ": another program kept the file locked for 0.2 seconds\n");
	close(holder);
}
// A set killed at any moment leaves the old file or the new one, and no part of a new file
// beside it: the new file has a name only in the moment before it is renamed over the old.
TEST_F(VornSettingsTest, KilledSetLeavesNoPartOfANewFileBehind)
{
	std::string path = Copy("old-little-endian.settings");
	std::string value(100000, 'q');
	std::vector<unsigned char> before = ReadFileBytes(path);
	std::string done = Copy("old-little-endian.settings", "done.settings");
	ASSERT_EQ(RunTool({"set", done, "big", "--string", value}).exitCode, 0);
	std::vector<unsigned char> after = ReadFileBytes(done);
	ASSERT_EQ(unlink(done.c_str()), 0);

	std::string program = VORN_SETTINGS_PROGRAM;
	std::vector<std::string> arguments = {program, "set", path, "big", "--string", value};
	std::vector<char*> argv;
	for (std::string& argument : arguments)
		argv.push_back(argument.data());
	argv.push_back(nullptr);

	int rounds = 0;
	int namedLeftovers = 0;
	for (uint32_t seed : TestSeeds()) {
		SeedTrace trace(seed);
		std::mt19937 random(seed);
		std::uniform_int_distribution<int> delay(0, 12000);
		for (int round = 0; round < 5; round++, rounds++) {
			pid_t child = fork();
			if (child == 0) {
				execv(argv[0], argv.data());
				_exit(127);
			}
			ASSERT_GT(child, 0);
			std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
			kill(child, SIGKILL);
			int status;
			ASSERT_EQ(waitpid(child, &status, 0), child);

			std::vector<unsigned char> now = ReadFileBytes(path);
			EXPECT_TRUE(now == before || now == after) << "round " << round;
			for (const std::string& entry : DirectoryEntries(fDirectory.Path())) {
				if (entry == "app.settings")
					continue;
				std::string leftover = fDirectory.File(entry);
				EXPECT_EQ(ReadFileBytes(leftover), after) << "a part of a new file: " << entry;
				namedLeftovers++;
				unlink(leftover.c_str());
			}
			WriteFileBytes(path, before);
		}
	}
	// The moment between the name and the rename is short: few kills can fall into it.
	EXPECT_LE(namedLeftovers, rounds / 20);
}

// --- list, dump, load and standard input ---

class VornSettingsJsonTest : public VornSettingsTest {
protected:
	RunResult Dump(const std::string& path)
	{
		RunResult result = RunTool({"dump", path});
		EXPECT_EQ(result.exitCode, 0) << Describe(result);
		return result;
	}

	RunResult Load(const std::string& path, const std::string& json)
	{
		// Written into the test's directory, where a later call overwrites it, and given to the
		// program as standard input.
		std::string input = fDirectory.File("input.json");
		WriteFileBytes(input, std::vector<unsigned char>(json.begin(), json.end()));
		RunOptions options;
		options.input = input;
		return RunTool({"load", path}, options);
	}

	// The JSON without its first two lines, "{" and the form, which load does not keep.
	static std::string WithoutForm(const std::string& json)
	{
		// Finds the end of the second line by searching again behind the first newline. Text with
		// fewer than two lines comes back whole.
		size_t second = json.find('\n', json.find('\n') + 1);
		return second == std::string::npos ? json : json.substr(second + 1);
	}
};

// dump then load: every fixture comes back with the same fields, types, values and order, in
// the old little-endian form; the ones laid out as vorn writes the old little-endian form come
// back byte for byte.
TEST_F(VornSettingsJsonTest, LoadGivesBackWhatDumpPrinted)
{
	const struct {
		const char* leaf;
		bool sameBytes;
	} fixtures[] = {
		{"old-little-endian-numbers.settings", true},
		{"nested-unknown.settings", true},
		{"matrix-old-little-endian.settings", true},
		{"old-little-endian.settings", false},
		{"old-big-endian.settings", false},
		{"native.settings", false},
		{"native-nested.settings", false},
		{"matrix-old-big-endian.settings", false},
		{"matrix-native.settings", false},
		{"trailing-bytes.settings", false},
	};
	for (const auto& fixture : fixtures) {
		SCOPED_TRACE(fixture.leaf);
		std::string original = Copy(fixture.leaf);
		RunResult dump = Dump(original);
		// A name that does not exist yet, so load has to create the file and nothing of the
		// original can remain in it.
		std::string loaded = fDirectory.File(std::string("loaded-") + fixture.leaf);
		RunResult load = Load(loaded, dump.output);
		ASSERT_EQ(load.exitCode, 0) << Describe(load);
		EXPECT_EQ(load.output + load.errors, "");

		RunResult again = Dump(loaded);
		// Offset 4 is the start of the second line: a brace, a newline and two spaces come before
		// it.
		EXPECT_EQ(again.output.find("\"form\": \"old little-endian\""), 4u) << again.output;
		// Comparing two dumps covers names, types, values and order at once, also for the files
		// whose bytes may differ.
		EXPECT_EQ(WithoutForm(again.output), WithoutForm(dump.output));
		if (fixture.sameBytes) {
			EXPECT_EQ(ReadFileBytes(loaded), ReadFileBytes(original));
		}
	}
}

// Every type dump prints, at its edges, loads back to the same bytes.
TEST_F(VornSettingsJsonTest, LoadGivesBackEveryTypeByteForByte)
{
	BMessage inner(0x696E6E72);
	inner.AddInt32("depth", 2);
	BMessage middle(0x6D69646C);
	middle.AddMessage("inner", &inner);
	middle.AddString("label", "middle");
	BMessage message(0x70726566);
	// One field gets both values of the type, so the list form is covered together with the type.
	message.AddBool("bool", true);
	message.AddBool("bool", false);
	message.AddInt8("int8", -128);
	message.AddUInt8("uint8", 255);
	message.AddInt16("int16", -32768);
	message.AddUInt16("uint16", 65535);
	message.AddInt32("int32", INT32_MIN);
	message.AddUInt32("uint32", UINT32_MAX);
	message.AddInt64("int64", INT64_MIN);
	message.AddUInt64("uint64", UINT64_MAX);
	// Includes what a plain conversion to text tends to lose: the sign of zero, the smallest and
	// the largest float, NaN and both infinities.
	for (float real : {0.1f, -0.0f, 1e-45f, 3.4028235e38f, NAN, INFINITY, -INFINITY})
		message.AddFloat("float", real);
	for (double real : {0.1, 5e-324, 1.7976931348623157e308, double(-NAN), -double(INFINITY)})
		message.AddDouble("double", real);
	message.AddString("string", "plain \"quoted\"\n\ttabbed \x01");
	message.AddString("string", "");
	message.AddString("bytes", "caf\xc3\xa9 \xff\x01");
	message.AddPoint("point", BPoint(1.5f, -2));
	message.AddRect("rect", BRect(0, 0.5f, 9, 1e30f));
	const uint8 color[] = {255, 128, 0, 7};
	message.AddData("color", B_RGB_COLOR_TYPE, color, sizeof(color));
	message.AddMessage("message", &middle);
	message.AddMessage("message", &inner);
	const char raw[] = {0, 1, 2, 3, 4};
	message.AddData("raw fixed", B_RAW_TYPE, raw, 4, true);
	// Starts one byte later, so the two values of four bytes are 0 to 3 and 1 to 4 and a mix-up
	// between them would show.
	message.AddData("raw fixed", B_RAW_TYPE, raw + 1, 4, true);
	message.AddData("raw variable", B_RAW_TYPE, raw, 5, false);
	// Five bytes and then one, so the two lengths must be kept as well as the bytes.
	message.AddData("raw variable", B_RAW_TYPE, raw, 1, false);
	message.AddData("unknown", 0x58595A57, raw, 3, true);
	message.AddData("unprintable", 0x00010203, raw, 2, false);
	double matrix[6] = {1, 0, 0, 1, 10.5, -20};
	// Six doubles as one value of 48 bytes, which no single JSON number can stand for.
	message.AddData("matrix", B_DOUBLE_TYPE, matrix, sizeof(matrix), false);
	message.AddInt32("name \xff not UTF-8", 1);
	// Values whose usual JSON would lose some of their bytes: a bool byte other than 0 and 1,
	// a NUL inside a string, and unusual NaNs inside a point and a rectangle.
	const uint8 two = 2;
	message.AddData("bool", B_BOOL_TYPE, &two, 1);
	// Six letters, the NUL, five letters and the closing NUL make 13 bytes. The size is given
	// because a function that looks for the end itself would stop after "before".
	message.AddData("string", B_STRING_TYPE, "before\0after", 13, false);
	const uint32 signalling = 0x7FA00001;
	const uint32 negative = 0xFFC00000;
	float parts[4] = {1, 2, 3, 4};
	// The bit pattern is copied as bytes, since passing it on as a float value could change a
	// signalling NaN. The point takes the first two floats, so this one is its y.
	std::memcpy(&parts[1], &signalling, 4);
	message.AddData("point", B_POINT_TYPE, parts, 8);
	// The rectangle takes all four floats, so it holds both unusual NaNs, the second and the
	// fourth.
	std::memcpy(&parts[3], &negative, 4);
	message.AddData("rect", B_RECT_TYPE, parts, 16);
	std::string path = WriteMessage(message);

	RunResult dump = Dump(path);
	std::string loaded = fDirectory.File("loaded.settings");
	RunResult load = Load(loaded, dump.output);
	ASSERT_EQ(load.exitCode, 0) << Describe(load) << dump.output;
	// Comes before the comparison of bytes because a difference between two texts tells which
	// field went wrong.
	EXPECT_EQ(Dump(loaded).output, dump.output);
	EXPECT_EQ(ReadFileBytes(loaded), ReadFileBytes(path));
}

// A message value may also be given in hex, as the bytes of any flattened message, nested
// messages and all; it is stored as vorn writes it.
TEST_F(VornSettingsJsonTest, LoadTakesAMessageValueGivenInHex)
{
	BMessage inner(0x696E6E72);
	inner.AddInt32("depth", 2);
	BMessage middle(0x6D69646C);
	middle.AddMessage("inner", &inner);
	middle.AddString("label", "middle");
	std::vector<unsigned char> bytes(size_t(middle.FlattenedSize()));
	// Any flattened message will do as input; this one has a message inside, so the hex must be
	// read as a whole tree.
	ASSERT_EQ(middle.Flatten(reinterpret_cast<char*>(bytes.data()), ssize_t(bytes.size())), B_OK);
	static const char kDigits[] = "0123456789abcdef";
	std::string hex;
	for (unsigned char byte : bytes) {
		hex += kDigits[byte >> 4];
		hex += kDigits[byte & 0x0F];
	}
	// The field mixes both ways of writing a message: the first value is hex and the second the
	// usual object, and they must join in one field.
	std::string json = "{\"what\": \"pref\", \"fields\": [{\"name\": \"m\", \"type\": \"MSGG\", "
					   "\"values\": [{\"hex\": \""
		+ hex + "\"}, {\"what\": 7, \"fields\": []}]}]}";
	std::string path = fDirectory.File("loaded.settings");
	RunResult load = Load(path, json);
	ASSERT_EQ(load.exitCode, 0) << Describe(load);

	// Builds the same message by the library's own calls, so the file must equal what a program
	// adding these values would have written.
	BMessage expected(0x70726566);
	expected.AddMessage("m", &middle);
	BMessage empty(7);
	expected.AddMessage("m", &empty);
	std::vector<unsigned char> written(size_t(expected.FlattenedSize()));
	ASSERT_EQ(expected.Flatten(reinterpret_cast<char*>(written.data()), ssize_t(written.size())),
		B_OK);
	EXPECT_EQ(ReadFileBytes(path), written);
}

// load writes the message straight from its JSON: the file holds what BMessage flattens for
// the same message, for JSON in any layout, at the edges of the short sizes and with messages
// nested inside, and errors found deep inside stay where they are.
TEST_F(VornSettingsJsonTest, LoadWritesWhatBMessageFlattensForTheSameMessage)
{
	auto repeated = [](size_t count, const std::string& value) {
		std::string list;
		for (size_t i = 0; i < count; i++)
			list += (i == 0 ? "" : ",") + value;
		return list;
	};
	auto field = [](const std::string& name, const std::string& type, const std::string& values) {
		return "{\"name\":\"" + name + "\",\"type\":\"" + type + "\",\"values\":[" + values + "]}";
	};
	auto message = [](const std::string& what, const std::string& fields) {
		return "{\"what\":" + what + ",\"fields\":[" + fields + "]}";
	};
	BMessage leaf(0x6C656166);
	leaf.AddString("label", "leaf");
	leaf.AddInt32("depth", 3);
	BMessage middle(0x6D69646C);
	middle.AddMessage("inner", &leaf);
	middle.AddMessage("inner", &leaf);
	BMessage empty;
	BMessage wide;
	wide.AddString("text", std::string(300, 'w').c_str());
	std::string leafJson = message("\"leaf\"",
		field("label", "CSTR", "\"leaf\"") + "," + field("depth", "LONG", "3"));

	const struct {
		const char* name;
		std::string json;
		std::function<void(BMessage*)> expected;
	} cases[] = {
		{"members in another order",
			"{\"fields\":[{\"values\":[1,2],\"type\":\"LONG\",\"name\":\"a\"}],\"what\":1}",
			[](BMessage* m) {
				m->what = 1;
				m->AddInt32("a", 1);
				m->AddInt32("a", 2);
			}},
		{"63 int32 values", message("0", field("a", "LONG", repeated(63, "5"))),
			[](BMessage* m) {
				for (int i = 0; i < 63; i++)
					m->AddInt32("a", 5);
			}},
		{"64 int32 values", message("0", field("a", "LONG", repeated(64, "5"))),
			[](BMessage* m) {
				for (int i = 0; i < 64; i++)
					m->AddInt32("a", 5);
			}},
		{"256 bools", message("0", field("b", "BOOL", repeated(256, "true"))),
			[](BMessage* m) {
				for (int i = 0; i < 256; i++)
					m->AddBool("b", true);
			}},
		{"int32 values of variable size",
			"{\"what\":0,\"fields\":[{\"name\":\"v\",\"type\":\"LONG\",\"fixed size\":false,"
			"\"values\":[1,2]}]}",
			[](BMessage* m) {
				int32 values[] = {1, 2};
				for (int32& value : values)
					m->AddData("v", B_INT32_TYPE, &value, sizeof(value), false);
			}},
		{"raw values of one size, and messages asked to be of fixed size",
			"{\"what\":0,\"fields\":[{\"name\":\"r\",\"type\":\"RAWT\",\"fixed size\":true,"
			"\"values\":[{\"hex\":\"0102\"},{\"hex\":\"0304\"}]},{\"name\":\"m\",\"type\":\"MSGG\","
			"\"fixed size\":true,\"values\":["
				+ message("0", "") + "," + message("0", "") + "]}]}",
			[&empty](BMessage* m) {
				m->AddData("r", B_RAW_TYPE, "\x01\x02", 2, true);
				m->AddData("r", B_RAW_TYPE, "\x03\x04", 2, true);
				m->AddMessage("m", &empty);
				m->AddMessage("m", &empty);
			}},
		{"nested messages",
			message("\"pref\"",
				field("m", "MSGG",
					message("\"midl\"", field("inner", "MSGG", leafJson + "," + leafJson)) + ","
						+ message("0", ""))
					+ "," + field("after", "FLOT", "0.5")),
			[&](BMessage* m) {
				m->what = 0x70726566;
				m->AddMessage("m", &middle);
				m->AddMessage("m", &empty);
				m->AddFloat("after", 0.5f);
			}},
		{"a nested message of more than 255 bytes",
			message("0",
				field("m", "MSGG",
					message("0", field("text", "CSTR", "\"" + std::string(300, 'w') + "\"")))),
			[&wide](BMessage* m) { m->AddMessage("m", &wide); }},
		{"a field name given in hex",
			message("0",
				"{\"name\":{\"hex\":\"6e\"},\"type\":\"BYTE\","
				"\"values\":[-1]}"),
			[](BMessage* m) { m->AddInt8("n", -1); }},
		{"escapes in values and names, with values after them",
			message("0",
				field("s\\u0031", "CSTR", "\"a\\\"b\",\"\\u00e9\\n\",\"c\"") + ","
					+ field("n", "LONG", "7")),
			[](BMessage* m) {
				m->AddString("s1", "a\"b");
				m->AddString("s1", "\u00e9\n");
				m->AddString("s1", "c");
				m->AddInt32("n", 7);
			}},
		{"1000 empty messages", message("0", field("m", "MSGG", repeated(1000, message("0", "")))),
			[&empty](BMessage* m) {
				for (int i = 0; i < 1000; i++)
					m->AddMessage("m", &empty);
			}},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		std::string path = fDirectory.File("loaded.settings");
		RunResult load = Load(path, testCase.json);
		ASSERT_EQ(load.exitCode, 0) << Describe(load);
		BMessage expected;
		testCase.expected(&expected);
		std::vector<unsigned char> bytes(size_t(expected.FlattenedSize()));
		ASSERT_EQ(expected.Flatten(reinterpret_cast<char*>(bytes.data()), ssize_t(bytes.size())),
			B_OK);
		EXPECT_EQ(ReadFileBytes(path), bytes);
	}

	// A fault in a message nested inside, after fields of its own, is reported where it is.
	std::string path = fDirectory.File("faulty.settings");
	std::string json = message("0",
		field("m", "MSGG",
			message("0", field("ok", "LONG", "1") + "," + field("ok", "LONG", "2"))));
	RunResult result = Load(path, json);
	EXPECT_EQ(result.exitCode, 1);
	EXPECT_EQ(result.errors,
		"vorn-settings: standard input: line 1, column " + std::to_string(json.rfind("\"ok\"") + 1)
			+ ": a second field named \"ok\"; " + path + " left unchanged\n");
	EXPECT_FALSE(std::filesystem::exists(path));
}

// The JSON of a large raw value is twice its size, more than the largest settings file.
TEST_F(VornSettingsJsonTest, LoadTakesTheJsonOfAFileNearTheLargestSize)
{
	BMessage message(0x70726566);
	// 34 MiB are 35651584 bytes and give 71303168 hex digits, while the file itself stays below
	// the limit of 64 MiB.
	std::string raw(34 << 20, '\x5a');
	message.AddData("picture", B_RAW_TYPE, raw.data(), ssize_t(raw.size()), false);
	std::string path = WriteMessage(message);

	RunResult dump = Dump(path);
	// Makes sure the case is what it claims to be: the JSON alone is larger than the largest file
	// allowed.
	ASSERT_GT(dump.output.size(), size_t(64) << 20);
	std::string loaded = fDirectory.File("loaded.settings");
	RunResult load = Load(loaded, dump.output);
	ASSERT_EQ(load.exitCode, 0) << load.errors;
	EXPECT_EQ(ReadFileBytes(loaded), ReadFileBytes(path));
}

// The dump of the largest file of tiny fields is about six times its size: load takes JSON of
// that size and still finds a fault at its end by line and column.
TEST_F(VornSettingsJsonTest, LoadTakesJsonOfSixTimesTheLargestFile)
{
	// The closing brace is missing on purpose; it comes from the tail after all the blank lines,
	// so the reader cannot finish before it has passed them.
	const std::string kMessage
		= "{\"what\": 0, \"fields\": [{\"name\": \"n\", \"type\": \"LONG\", \"values\": [7]}]";
	// 6 * 64 MiB of lines of 63 spaces.
	const std::string kLines = [] {
		std::string line(63, ' ');
		line += '\n';
		std::string lines;
		for (int i = 0; i < 16384; i++)
			lines += line;
		return lines;
	}();
	const int kRepeats = 6 * 64;
	const size_t kLineCount = size_t(kRepeats) * 16384;
	const struct {
		const char* tail;
		std::string fault;
	} cases[] = {
		{"}", ""},
		{"} x", "line " + std::to_string(kLineCount + 1) + ", column 3: text after the JSON value"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.tail);
		std::string input = fDirectory.File("input.json");
		{
			// Written block by block, so the test program never holds the 384 MiB in memory.
			FILE* file = std::fopen(input.c_str(), "w");
			ASSERT_NE(file, nullptr);
			std::fputs(kMessage.c_str(), file);
			for (int i = 0; i < kRepeats; i++)
				std::fwrite(kLines.data(), 1, kLines.size(), file);
			std::fputs(testCase.tail, file);
			ASSERT_EQ(std::fclose(file), 0);
		}
		std::string path = fDirectory.File("loaded.settings");
		RunOptions options;
		options.input = input;
		RunResult load = RunTool({"load", path}, options);
		// Deleted as soon as the program has read it, so that the disk holds one such file at a
		// time.
		std::filesystem::remove(input);
		if (testCase.fault.empty()) {
			ASSERT_EQ(load.exitCode, 0) << load.errors;
			EXPECT_EQ(FieldOf(ShowJson(path), "n")["values"][0].text, "7");
		} else {
			EXPECT_EQ(load.exitCode, 1);
			EXPECT_NE(load.errors.find(testCase.fault), std::string::npos) << load.errors;
		}
	}
}

// Faults in the JSON are named by line and column, and no file is written or made.
TEST_F(VornSettingsJsonTest, LoadRefusesBadJsonWithItsLineAndColumnAndChangesNothing)
{
	// Deeper than any message's JSON can be, so that no input exhausts the stack.
	const std::string kDeepArrays(100000, '[');
	const struct {
		const char* json;
		const char* fault;
	} cases[] = {
		{"", "line 1, column 1: the text ends where a value should be"},
		{"{\n  \"what\": 0,\n  \"fields\": [\n}", "line 4, column 1: not a JSON value"},
		{"{\"what\": 0, \"fields\": []} x", "line 1, column 27: text after the JSON value"},
		{"{\"what\": 0, \"what\": 1, \"fields\": []}",
			"line 1, column 13: member \"what\" given twice"},
		{"{\"what\": \"abc\", \"fields\": []}",
			"line 1, column 10: a code is a number or a string"},
		{"{\"what\": 0, \"\\u0077hat\": 1, \"fields\": []}",
			"line 1, column 13: member \"what\" given twice"},
		{"{\"a\": 0, \"b\": 0, \"c\": 0, \"d\": 0, \"e\": 0, \"f\": 0, \"g\": 0, \"h\": 0, "
		 "\"i\": 0, \"j\": 0, \"k\": 0, \"l\": 0, \"m\": 0, \"n\": 0, \"o\": 0, \"p\": 0, "
		 "\"q\": 0,\n\"\\u0063\": 0}",
			"line 2, column 1: member \"c\" given twice"},
		{"{\"what\": 0, \"fields\": [{\"name\": \"\\u006e\", \"type\": \"BPNT\", "
		 "\"values\": [{\"x\": 1, \"y\": 2}, {\"x\": \"\\t\"}]}]}",
			"line 1, column 88: an object of \"x\", \"y\" expected"},
		{"{\"what\": 0, \"fields\": [{\"name\": \"\\u006e\", \"type\": \"BPNT\", "
		 "\"values\": [{\"x\": 1, \"y\": 2}, {\"x\": 1, \"y\": \"\\t\"}]}]}",
			"line 1, column 102: a number within the range of a float"},
		{"{\"fields\": []}", "line 1, column 1: a message needs \"what\" and \"fields\""},
		{"{\"what\": 0, \"fields\": [], \"extra\": 1}",
			"line 1, column 36: unknown member \"extra\""},
		{"{\"what\": 0, \"fields\": [{\"name\": \"n\", \"type\": \"LONG\", \"values\": []}]}",
			"line 1, column 64: \"values\" is a list of at least one value"},
		{"{\"what\": 0, \"fields\": [{\"name\": \"n\", \"type\": \"BYTE\", \"values\": [128]}]}",
			"line 1, column 65: an integer from -128 to 127 expected"},
		{"{\"what\": 0, \"fields\": [{\"name\": \"n\", \"type\": \"FLOT\", \"values\": [1e39]}]}",
			"line 1, column 65: a number within the range of a float"},
		{"{\"what\": 0, \"fields\": [{\"name\": \"n\", \"type\": \"RAWT\", \"values\": [\"00\"]}]}",
			"line 1, column 65: a value of this type is given as {\"hex\": \"...\"}"},
		{"{\"what\": 0, \"fields\": [{\"name\": \"n\", \"type\": \"RAWT\", \"values\": [{\"hex\": "
		 "\"0\"}]}]}",
			"line 1, column 73: \"hex\" takes a string of hex digits"},
		{"{\"what\": 0, \"fields\": [{\"name\": \"n\", \"type\": \"CSTR\", \"values\": "
		 "[\"\\u0000\"]}]}",
			"a string value cannot hold a NUL character"},
		{"{\"what\": 0, \"fields\": [{\"name\": \"n\", \"type\": \"BPNT\", \"values\": [{\"y\": 1, "
		 "\"x\": 2}]}]}",
			"an object of \"x\", \"y\", in that order, expected"},
		{"{\"what\": 0, \"fields\": [{\"name\": \"n\", \"type\": \"LONG\", \"values\": [1]}, "
		 "{\"name\": \"n\", \"type\": \"LONG\", \"values\": [2]}]}",
			"a second field named \"n\""},
		{"{\"what\": 0, \"fields\": [{\"name\": \"n\", \"type\": \"MSGG\", \"values\": [{\"what\": "
		 "0, "
		 "\"fields\": [], \"form\": \"native\"}]}]}",
			"unknown member \"form\""},
		{"\"\xff\"", "line 1, column 2: bytes that are not UTF-8 inside a string"},
		{"\"a\xc0\x80\"", "line 1, column 3: bytes that are not UTF-8 inside a string"},
		{"\"\xed\xa0\x80\"", "line 1, column 2: bytes that are not UTF-8 inside a string"},
		{"\"\xe2\x82\"", "line 1, column 2: bytes that are not UTF-8 inside a string"},
		{"\"\xf4\x90\x80\x80\"", "line 1, column 2: bytes that are not UTF-8 inside a string"},
		{kDeepArrays.c_str(), "nested too deeply"},
	};
	std::string existing = Copy("old-little-endian-numbers.settings");
	std::vector<unsigned char> before = ReadFileBytes(existing);
	std::string missing = fDirectory.File("missing.settings");
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.json);
		// Run once on a file that must stay as it is and once on one that must not come into
		// being.
		for (const std::string& path : {existing, missing}) {
			RunResult result = Load(path, testCase.json);
			EXPECT_EQ(result.exitCode, 1) << Describe(result);
			EXPECT_EQ(result.errors.rfind("vorn-settings: standard input: ", 0), 0u)
				<< result.errors;
			EXPECT_NE(result.errors.find(testCase.fault), std::string::npos) << result.errors;
			// The error also has to tell the user that the file was not changed, besides naming
			// the place in the JSON.
			EXPECT_NE(result.errors.find(path + " left unchanged"), std::string::npos)
				<< result.errors;
		}
		EXPECT_EQ(ReadFileBytes(existing), before);
		EXPECT_FALSE(std::filesystem::exists(missing));
	}
}

// Input that starts no JSON value is refused from its first bytes, not read to the limit first:
// standard input that never ends is refused at once.
TEST_F(VornSettingsJsonTest, LoadRefusesInputThatStartsNoJsonValueBeforeReadingItAll)
{
	std::string path = Copy("old-little-endian-numbers.settings");
	std::vector<unsigned char> before = ReadFileBytes(path);
	RunOptions zeros;
	zeros.input = "/dev/zero";
	RunResult result = RunTool({"load", path}, zeros);
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_EQ(result.errors,
		"vorn-settings: standard input: line 1, column 1: not a JSON value; " + path
			+ " left unchanged\n");
	EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(VornSettingsJsonTest, LoadKeepsTheModeAndNeverOverwritesADamagedFile)
{
	std::string path = Copy("old-little-endian-numbers.settings");
	ASSERT_EQ(chmod(path.c_str(), 0640), 0);
	std::string json
		= R"({"what": "pref", "fields": [{"name": "a", "type": "LONG", "values": [5]}]})";
	RunResult result = Load(path, json);
	ASSERT_EQ(result.exitCode, 0) << Describe(result);
	EXPECT_EQ(ModeOf(path), mode_t(0640));
	RunResult get = RunTool({"get", path, "a"});
	EXPECT_EQ(get.output, "5\n");
	// load replaces the whole message: of the earlier fields none is left, and only "a" is listed.
	EXPECT_EQ(RunTool({"list", path}).output, "a\n");

	std::vector<unsigned char> damaged = Fixture("old-little-endian.settings");
	// Cuts the file of 54 bytes short. load would not need the old content, but it must still
	// refuse, as the file may be something else or worth repairing.
	damaged.resize(30);
	std::string damagedPath = WriteBytes(damaged, "damaged.settings");
	result = Load(damagedPath, json);
	EXPECT_EQ(result.exitCode, 1) << Describe(result);
	EXPECT_EQ(ReadFileBytes(damagedPath), damaged);
}

// A message larger than a settings file may be (64 MiB, which every reader refuses) is not
// written: 8 Mi + 1 doubles take 2 bytes of JSON each and 8 bytes of the file.
TEST_F(VornSettingsJsonTest, LoadRefusesAMessageLargerThanASettingsFileHolds)
{
	std::string json = R"({"what": "pref", "fields": [{"name": "d", "type": "DBLE", "values": [)";
	const size_t kCount = 8 * 1024 * 1024 + 1;
	json.reserve(json.size() + 2 * kCount + 8);
	for (size_t i = 0; i < kCount; i++)
		json += i == 0 ? "0" : ",0";
	json += "]}]}";
	std::string existing = Copy("old-little-endian-numbers.settings");
	std::vector<unsigned char> before = ReadFileBytes(existing);
	std::string missing = fDirectory.File("missing.settings");
	for (const std::string& path : {existing, missing}) {
		SCOPED_TRACE(path);
		RunResult result = Load(path, json);
		EXPECT_EQ(result.exitCode, 1) << Describe(result);
		EXPECT_NE(result.errors.find(path
					  + ": the message takes 67108905 bytes, more than a "
						"settings file holds (64 MiB); left unchanged"),
			std::string::npos)
			<< result.errors;
	}
	EXPECT_EQ(ReadFileBytes(existing), before);
	EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(VornSettingsJsonTest, ListNamesTheFieldsOneALine)
{
	BMessage message;
	message.AddInt32("count", 1);
	message.AddString("two words", "x");
	message.AddString("two words", "y");
	// A newline in a name would break the rule of one field to a line, so such a name is expected
	// quoted and escaped.
	message.AddBool("line\nbreak", true);
	message.AddData("opaque", 0x58595A57, "ab", 2);
	std::string path = WriteMessage(message);

	RunResult names = RunTool({"list", path});
	EXPECT_EQ(names.exitCode, 0) << Describe(names);
	// "two words" has two values but is listed once, since the list is of fields.
	EXPECT_EQ(names.output, "count\ntwo words\n\"line\\nbreak\"\nopaque\n");
	RunResult types = RunTool({"list", "--types", path});
	// With --types a tab parts the name from the type. An unknown type is shown by its four
	// characters in quotes.
	EXPECT_EQ(types.output,
		"count\tB_INT32_TYPE\ntwo words\tB_STRING_TYPE\n"
		"\"line\\nbreak\"\tB_BOOL_TYPE\nopaque\t'XYZW'\n");
	// A missing file is a failure with code 1, a missing argument a wrong command line with code
	// 2.
	EXPECT_EQ(RunTool({"list", fDirectory.File("missing")}).exitCode, 1);
	EXPECT_EQ(RunTool({"list"}).exitCode, 2);
}

// "-" reads standard input, for every command that only reads.
TEST_F(VornSettingsJsonTest, ReadingCommandsTakeStandardInputForADash)
{
	std::string path = Copy("old-little-endian-numbers.settings");
	RunOptions options;
	options.input = path;
	for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{{"show"},
			 {"show", "--json"}, {"dump"}, {"list", "--types"}}) {
		std::vector<std::string> fromFile = command;
		fromFile.push_back(path);
		std::vector<std::string> fromInput = command;
		fromInput.push_back("-");
		// The same bytes are read once by name and once through standard input, and the outputs
		// must be equal, since none of these prints the file's name.
		RunResult expected = RunTool(fromFile);
		RunResult result = RunTool(fromInput, options);
		EXPECT_EQ(result.exitCode, 0) << Describe(result);
		EXPECT_EQ(result.output, expected.output) << command[0];
	}
	RunResult check = RunTool({"check", "-"}, options);
	EXPECT_EQ(check.output, "standard input: readable, old little-endian, 176 bytes\n");

	std::vector<unsigned char> truncated = Fixture("old-little-endian-numbers.settings");
	// The header still gives 176 bytes, so the error reports 100 of 176 and puts the fault at
	// offset 100, where the data ends.
	truncated.resize(100);
	options.input = WriteBytes(truncated, "truncated.settings");
	check = RunTool({"check", "-"}, options);
	EXPECT_EQ(check.exitCode, 1);
	EXPECT_EQ(check.errors,
		"vorn-settings: standard input: offset 100: truncated: 100 of 176 "
		"bytes\n");
	// load takes its JSON from standard input already, so "-" is refused as the file to write.
	EXPECT_EQ(RunTool({"load", "-"}).exitCode, 2);
}

} // namespace
