"""to_png, to_svg and to_pdf write exactly multigrid_render's file for the same parameters."""

import multigrid

from conftest import render_words, run


def same_file(multigrid_render, tmp_path, write, name, words):
    # One path for both: the file records the command that makes it, -o included.
    path = tmp_path / name
    write(path)
    ours = path.read_bytes()
    path.unlink()
    result = run([multigrid_render, *words, "--quiet", "-o", path])
    assert result.returncode == 0, result.stderr
    assert ours == path.read_bytes(), name


def test_patch_pictures_are_multigrid_renders(multigrid_render, tmp_path):
    arguments = dict(families=7, random_offsets=11)
    tiling = multigrid.Grid(**arguments).patch(4)
    options = dict(edge=12.5, rotate=10.0, colour="pair", palette="ocean", stroke=1.5, background="#102030")
    words = [*render_words(**arguments), "--lines", "4", "--edge", "12.5", "--rotate", "10", "--colour", "pair",
             "--palette", "ocean", "--stroke", "1.5", "--background", "#102030"]
    same_file(multigrid_render, tmp_path, lambda p: tiling.to_png(p, **options), "patch.png", words)
    same_file(multigrid_render, tmp_path, lambda p: tiling.to_svg(p, **options), "patch.svg", words)
    same_file(multigrid_render, tmp_path, lambda p: tiling.to_pdf(p, stroke=None), "patch.pdf",
              [*render_words(**arguments), "--lines", "4", "--no-stroke"])


def test_cover_picture_is_multigrid_renders_picture_of_the_rectangle(multigrid_render, tmp_path):
    tiling = multigrid.Grid(preset="penrose").cover(-3.5, 1.0, 9.0, 8.5)
    same_file(multigrid_render, tmp_path, lambda p: tiling.to_png(p, edge=16, colour="vertex-index"), "cover.png",
              ["--preset", "penrose", "--size", "200x120", "--centre", "2.75,4.75", "--edge", "16",
               "--colour", "vertex-index"])
