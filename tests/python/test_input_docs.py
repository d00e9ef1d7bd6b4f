"""tools/check_input_docs.py: which literals count as keys, and the check of
the real sources against docs/input.md."""
import subprocess
import sys

SOURCE = r'''
void body(reader& r, const std::string& name) {
    m_a = reader::read(r.input(), "top.key", std::string("defaultWord"));
    reader::read(in, name +
                 ".multiLine", v);
    r.mustRead<double>(name + ".mass", name + ".m");
    auto names = r.getKeys("widget");
    value = readPair(file, "time.x", "altX", 0.0, key);
    const std::string k = key + ".fragment";
    // reader::read(in, "commented.out", 1);
    /* reader::read(in, "block.comment", 1); */
    std::cout << "Read the manual, cable1.length." << std::endl;
    std::ofstream f(dir + "/" + name + ".dat");
    f.open(dir + "/setup.txt");
}
'''
KEYS = ["top.key", ".multiLine", ".mass", ".m", "widget", "time.x", "altX", ".fragment"]


def check(source_dir, root):
    return subprocess.run([sys.executable, str(source_dir / "tools" / "check_input_docs.py"),
                           "--root", str(root)], capture_output=True, text=True, timeout=120)


def test_key_literals_and_missing_ones(source_dir, tmp_path):
    (tmp_path / "src" / "sub").mkdir(parents=True)
    (tmp_path / "src" / "sub" / "body.cpp").write_text(SOURCE)
    (tmp_path / "docs").mkdir()
    # Documented: whole words only (".mass" does not document ".m", "widgets" not "widget").
    (tmp_path / "docs" / "input.md").write_text(
        "`top.key` `bodyN.multiLine` `rbN.mass` widgets `time.x`, `altX`\n")
    done = check(source_dir, tmp_path)
    assert done.returncode == 1
    missing = [line.split()[0] for line in done.stdout.splitlines()[1:]]
    assert missing == [".fragment", ".m", "widget"]
    assert "does not name 3 of the 8 key literals" in done.stdout
    assert ".m  (src/sub/body.cpp:6)" in done.stdout  # with its line

    (tmp_path / "docs" / "input.md").write_text(" ".join(f"`x{k}`" if k[0] == "." else f"`{k}`"
                                                         for k in KEYS))
    assert check(source_dir, tmp_path).returncode == 0


def test_the_reference_names_every_key_of_the_sources(source_dir):
    done = check(source_dir, source_dir)
    assert done.returncode == 0, done.stdout
