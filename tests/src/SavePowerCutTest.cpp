// Power cuts in the middle of settings calls: each call of a table, by MSave and by
// vorn-settings, is recorded with strace, every state the disk may hold after a cut at any
// moment is built (CrashStates.h), and each must read, with vorn's reader, as the message before
// the call or the one after it (or as nothing, where there was no file), and as the one after
// it once the call has returned. A fresh MSave call on each state must then keep every field it
// holds, and leave nothing else beside the file.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Message.h>

#include <vorn/Save.h>

#include "CrashStates.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"
#include "support/TestSeeds.h"

namespace {

const char* const kFile = "test.settings";
const char* const kProbe = "power cut probe";

std::string
Flattened(const BMessage& message)
{
	std::string bytes(size_t(message.FlattenedSize()), '\0');
	if (message.Flatten(bytes.data(), ssize_t(bytes.size())) != B_OK)
		return std::string();
	return bytes;
}

// The message at the start of bytes, as vorn's reader takes it, flattened again; nothing for
// bytes that hold none.
std::optional<std::string>
ReadMessage(const std::string& bytes)
{
	BMessage message;
	if (message.Unflatten(bytes.data(), ssize_t(bytes.size())) != B_OK)
		return std::nullopt;
	return Flattened(message);
}

void
WriteFile(const std::string& path, const std::string& bytes)
{
	std::ofstream stream(path, std::ios::binary | std::ios::trunc);
	stream.write(bytes.data(), std::streamsize(bytes.size()));
}

BMessage
Fields(int strings, const std::string& text = "")
{
	BMessage message;
	for (int i = 0; i < strings; i++)
		message.AddString(("field " + std::to_string(i)).c_str(), "a typical value");
	message.AddFloat("volume", 1.0f);
	if (!text.empty())
		message.AddString("text", text.c_str());
	return message;
}

struct PowerCutCase {
	const char* name;
	// The file before the call; none for a first write.
	std::optional<BMessage> before;
	// The call: "tool" and its arguments run vorn-settings on the file, anything else
	// SavePowerCutProgram on the directory.
	std::vector<std::string> call;
	// For load: the message the JSON on standard input describes.
	std::optional<BMessage> loaded;
};

std::vector<PowerCutCase>
Cases()
{
	std::string page(6000, 'p');
	return {
		{"ChangeWithinASector", Fields(3), {"float", "volume", "2.5"}, {}},
		{"ChangeOfSeveralSectorsInPlace", Fields(2, std::string(3000, 'a')),
			{"string", "text", "3000", "b"}, {}},
		{"GrowthWithinASector", Fields(2), {"string", "text", "100", "g"}, {}},
		{"GrowthPastAPage", Fields(2), {"string", "text", "6000", "c"}, {}},
		{"LargeToLarge", Fields(2, std::string(10000, 'a')), {"string", "text", "10000", "d"}, {}},
		{"ShrinkingInPlace", Fields(2, std::string(700, 'a')), {"string", "text", "20", "e"}, {}},
		{"FirstWriteSmall", std::nullopt, {"float", "volume", "2.5"}, {}},
		{"FirstWriteLarge", std::nullopt, {"string", "text", "6000", "f"}, {}},
		{"UnchangedFileOfAThousandFields", Fields(1000), {"find", "volume"}, {}},
		{"ToolSet", Fields(3), {"tool", "set", "@", "text", "--string", page}, {}},
		{"ToolLoad", Fields(3), {"tool", "load", "@"}, Fields(5, page)},
	};
}

class SavePowerCutTest : public ::testing::TestWithParam<PowerCutCase> {
protected:
	void SetUp() override
	{
		// LeakSanitizer cannot run under ptrace; the other tests check for leaks.
		setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
	}

	// Runs the case's call under strace on a file that holds before.
	Recording Record(const PowerCutCase& testCase, std::string* after)
	{
		if (testCase.before)
			WriteFile(fDirectory.File(kFile), Flattened(*testCase.before));
		std::vector<std::string> arguments;
		std::string input;
		if (testCase.call.front() == "tool") {
			arguments.push_back(VORN_SETTINGS_PROGRAM);
			for (size_t i = 1; i < testCase.call.size(); i++)
				arguments.push_back(
					testCase.call[i] == "@" ? fDirectory.File(kFile) : testCase.call[i]);
			if (testCase.loaded) {
				std::string source = fScratch.File("loaded.settings");
				WriteFile(source, Flattened(*testCase.loaded));
				ProgramResult dump = RunProgram(VORN_SETTINGS_PROGRAM, {"dump", source});
				EXPECT_EQ(dump.exitCode, 0) << dump.errors;
				input = fScratch.File("loaded.json");
				WriteFile(input, dump.output);
			}
		} else {
			arguments = {VORN_POWER_CUT_PROGRAM, fDirectory.Path()};
			arguments.insert(arguments.end(), testCase.call.begin(), testCase.call.end());
		}
		Recording recording = record_calls(fDirectory.Path(), arguments, input);
		std::ifstream stream(fDirectory.File(kFile), std::ios::binary);
		*after = std::string(std::istreambuf_iterator<char>(stream), {});
		return recording;
	}

	TempDirectory fDirectory;
	TempDirectory fScratch;
};

// Why a state is bad, or nothing when it is good. A state cut after all the program's calls
// must hold the new message: the call returned B_OK, so its change is on the disk.
std::optional<std::string>
Judge(const DirectoryState& state, bool afterAll, const std::optional<std::string>& before,
	const std::string& after)
{
	auto file = state.find(kFile);
	bool empty = file == state.end() || file->second.empty();
	std::optional<std::string> message;
	if (empty) {
		if (before)
			return std::string("the file is gone or empty");
	} else {
		message = ReadMessage(file->second);
		if (!message) {
			return "the file is no readable message (" + std::to_string(file->second.size())
				+ " bytes)";
		}
		if (*message != before && *message != after)
			return std::string("the file reads as neither the old message nor the new one");
	}
	if (afterAll && message != after)
		return std::string("the call returned, but the new message is not on the disk");

	// A fresh call on the state, as the next start of the application makes it.
	TempDirectory directory;
	for (const auto& [name, bytes] : state)
		WriteFile(directory.File(name), bytes);
	MSave save("next");
	status_t result = save.AddString(BPath(directory.Path().c_str()), kFile, kProbe, "x", true);
	if (result != B_OK)
		return "the next call fails: " + std::string(strerror(result));
	std::ifstream stream(directory.File(kFile), std::ios::binary);
	BMessage next;
	std::string bytes{std::istreambuf_iterator<char>(stream), {}};
	if (next.Unflatten(bytes.data(), ssize_t(bytes.size())) != B_OK || !next.HasString(kProbe))
		return std::string("the next call leaves no readable message with its field");
	next.RemoveName(kProbe);
	if (Flattened(next) != (message ? *message : Flattened(BMessage())))
		return std::string("the next call loses or changes fields");
	int entries = 0;
	for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory.Path()))
		entries++;
	if (entries != 1)
		return std::string("the next call leaves files beside the settings file");
	return std::nullopt;
}

// Every state a power cut can leave reads as the old message or the new one, and the next call
// on it keeps all it holds.
TEST_P(SavePowerCutTest, EveryStateReadsAsTheOldMessageOrTheNew)
{
	const PowerCutCase& testCase = GetParam();
	uint32_t seed = TestSeeds().front();
	SeedTrace trace(seed);

	std::string afterBytes;
	Recording recording = Record(testCase, &afterBytes);
	ASSERT_EQ(recording.error, "");
	std::optional<std::string> before;
	if (testCase.before)
		before = Flattened(*testCase.before);
	std::optional<std::string> after = ReadMessage(afterBytes);
	ASSERT_TRUE(after.has_value()) << "the call itself left no readable message";

	std::vector<CrashState> states = crash_states(recording, seed);
	int bad = 0;
	for (const CrashState& state : states) {
		std::optional<std::string> fault = Judge(state.directory, state.afterAll, before, *after);
		if (!fault)
			continue;
		if (bad++ < 5)
			ADD_FAILURE() << *fault << "; " << state.description;
	}
	EXPECT_EQ(bad, 0) << "of " << states.size() << " states after " << recording.operations.size()
					  << " calls on the directory";
	std::printf("%zu states, %d bad\n", states.size(), bad);
}

INSTANTIATE_TEST_SUITE_P(SavePowerCut, SavePowerCutTest, ::testing::ValuesIn(Cases()),
	[](const ::testing::TestParamInfo<PowerCutCase>& info) { return info.param.name; });

} // namespace
